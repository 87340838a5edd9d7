#pragma once

#include "fx/FXContext.h"
#include "parameters/Preset.h"
#include "parameters/CurrentPreset.h"
#include "parameters/XmlSafety.h"
#include "processor/BasicFXProcessor.h"
#include "processor/BoundEditor.h"
#include "processor/DryBufferPool.h"
#include "util/RelaxedAtomic.h"

#include <cmath>
#include <mutex>

template <typename Set>
struct ParameterValuesOf;

template <typename... Types>
struct ParameterValuesOf<PresetType<Types...>>
{
    using type = std::tuple<ParameterValue<Types>*...>;
};

// The generic processor frame: preparation and rebuilding of the chain, the
// block loop, host state, and empty hooks around each step that the concrete
// processor fills.
template <typename ChainType, typename PresetTypeT>
class FXProcessor : public BasicFXProcessor
{
public:
    using Record = typename PresetTypeT::Preset;

    FXProcessor()
        : BasicFXProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          chain (std::make_unique<ChainType>())
    {
        auto& set = *chain->getParameterSet();
        preset = std::make_unique<Record> (chain->getParameterSet(), makeValues (set, std::make_index_sequence<PresetTypeT::numParameters> {}), currentPreset);
        preset->forEachValue ([this] (auto& value, size_t) { addParameter (&value); });
    }

    ~FXProcessor() override
    {
        std::lock_guard<std::mutex> lock (chainLock);
        chain.reset();
    }

    // ---- preparation ------------------------------------------------------
    // Host's preparing thread. The first call prepares the chain; a later call
    // with another channel count or maximum block size, or a sample rate more
    // than 1 Hz away, replaces the chain by a fresh one and carries every
    // parameter value over. Any other call changes nothing.
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override
    {
        const auto oldRate = sampleRate;
        const auto oldBlock = blockSize;
        const auto oldChannels = numChannels;

        sampleRate = (float) newSampleRate;
        blockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
        numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());

        if (! prepared.load())
        {
            std::lock_guard<std::mutex> lock (chainLock);
            chain->prepare (makeSpec());
            dryPool.allocateUnallocated (numChannels, blockSize);
            doubleScratch.setSize (numChannels, blockSize);
            postPrepare (false);
            pushAllValues();
            prepared = true;
            return;
        }

        if (blockSize == oldBlock && numChannels == oldChannels && std::abs (oldRate - sampleRate) <= 1.0f)
            return;

        std::lock_guard<std::mutex> lock (chainLock);
        prePrepare();

        // From here no parameter change reaches the old chain.
        chain->getParameterSet()->forEach ([] (auto& parameter, size_t) { parameter.clearCallback(); });
        chain.reset();
        chain = std::make_unique<ChainType>();

        if ((blockSize != oldBlock || numChannels != oldChannels)
            && (blockSize != dryPool.maxBlockSize || numChannels != dryPool.numChannels))
        {
            dryPool.reallocate (numChannels, blockSize);
            doubleScratch.setSize (numChannels, blockSize);
        }

        chain->prepare (makeSpec());

        // Re-point every host parameter; each waits until no host thread still
        // uses the old parameter, so the old set can be released right after.
        repointValues (*chain->getParameterSet(), std::make_index_sequence<PresetTypeT::numParameters> {});
        preset->parameterSet = chain->getParameterSet();

        postPrepare (true);
        connectKnobs();
        prepared = true;
    }

    void releaseResources() override {}

    // ---- audio thread -------------------------------------------------------
    // A block of 0 samples changes nothing: VST3 hosts send such calls to
    // flush parameter changes, also during playback, and a stage seeing one
    // as a bypassed block would erase the echo and reverb tails.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (buffer.getNumSamples() == 0)
            return;

        std::unique_lock<std::mutex> lock (chainLock, std::try_to_lock);
        processFloat (buffer, midi, lock.owns_lock());
    }

    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (buffer.getNumSamples() == 0)
            return;

        std::unique_lock<std::mutex> lock (chainLock, std::try_to_lock);
        processFloatBypassed (buffer, lock.owns_lock());
    }

    // Hosts use the float path (double precision is not announced); this one
    // converts through a buffer sized at preparation, so it never allocates.
    // The buffer is resized under the chain lock, so it is only touched while
    // holding it; when a preparation holds it, the block gets the input gain
    // only, as a float block does then.
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override
    {
        if (buffer.getNumSamples() == 0)
            return;

        std::unique_lock<std::mutex> lock (chainLock, std::try_to_lock);
        if (! lock.owns_lock())
        {
            processUnavailableDouble (buffer, bypassed);
            return;
        }

        const auto channels = juce::jmin (buffer.getNumChannels(), doubleScratch.getNumChannels());
        const auto capacity = doubleScratch.getNumSamples();
        if (channels == 0 || capacity == 0)
            return;

        for (int start = 0; start < buffer.getNumSamples(); start += capacity)
        {
            const auto length = juce::jmin (capacity, buffer.getNumSamples() - start);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    doubleScratch.setSample (ch, i, (float) buffer.getSample (ch, start + i));

            juce::AudioBuffer<float> view (doubleScratch.getArrayOfWritePointers(), channels, length);
            processFloat (view, midi, true);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (ch, start + i, (double) doubleScratch.getSample (ch, i));
        }
    }

    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) override
    {
        if (buffer.getNumSamples() == 0)
            return;
        processBypassedDouble (buffer);
    }

    // ---- state (message thread or a host thread) ----------------------------
    void getStateInformation (juce::MemoryBlock& destData) override
    {
        juce::XmlElement root (getStateTagName());
        preset->writePresetElement (root);
        root.setAttribute ("Bypass", bypassed ? 1 : 0);
        writeStateAttributes (root);

        currentPreset.writeBoxElement (root);
        writeStateElements (root);

        copyXmlToBinary (root, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        const auto root = XmlSafety::readWrappedState (data, sizeInBytes);
        if (root == nullptr)
            return;

        if (root->hasTagName (getStateTagName()))
            preset->readPresetElement (*root);

        if (root->hasAttribute ("Bypass"))
            bypassed = XmlSafety::readDecimalSwitch (root->getStringAttribute ("Bypass"));

        stateLoaded (root.get());
        currentPreset.restoreBoxElement (*root);

        pushAllValues();
    }

    // ---- editor side (message thread) ---------------------------------------
    bool hasPreset() override { return preset != nullptr; }

    void clearUiCallbacks() override
    {
        preset->forEachValue ([] (auto& value, size_t) {
            value.withParameter ([] (auto& p) { p.clearUiCallback(); });
        });
    }

    // Asks an open editor to bind its controls again. Off the message thread
    // the request is left for pollUiUpdates(), so no thread ever posts work
    // that could outlive the editor.
    void connectKnobs()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && mm->isThisTheMessageThread())
        {
            knobsNeedConnecting = false;
            if (auto* editor = dynamic_cast<BoundEditor*> (getActiveEditor()); editor != nullptr && editor->isReady())
                editor->connectControls();
        }
        else
        {
            knobsNeedConnecting = true;
        }
    }

    // message thread, from the editor's timer: delivers UI updates that host
    // threads left behind and any pending request to rebind the controls.
    void pollUiUpdates()
    {
        if (knobsNeedConnecting.load())
            connectKnobs();
        preset->forEachValue ([] (auto& value, size_t) { value.deliverPendingUiUpdate(); });
    }

    Record& getPreset() noexcept { return *preset; }
    // The current preset's name and modified flag, and the preset box's part of the state.
    CurrentPreset& getCurrentPreset() noexcept { return currentPreset; }

    bool isBypassSwitchOn() const noexcept { return bypassed; }
    void setBypassSwitch (bool on) noexcept { bypassed = on; }

    bool isPrepared() const noexcept { return prepared.load(); }

    // For tests and tools: the chain lock the audio thread try-locks.
    std::mutex& getChainLock() noexcept { return chainLock; }
    // For tests: the chain (only while no block runs).
    ChainType& getChain() noexcept { return *chain; }
    DryBufferPool& getDryPool() noexcept { return dryPool; }

protected:
    // ---- hooks, each empty by default -----------------------------------------
    virtual void postPrepare (bool rebuilt) {}
    virtual void prePrepare() {}
    virtual void preProcess (FXContext& context) {}
    virtual void preChain (FXContext& context) {}
    virtual void postChain (FXContext& context) {}
    virtual void postProcess (FXContext& context) {}
    virtual void preBypass (FXContext& context) {}
    virtual void postBypass (FXContext& context) {}
    virtual void processBypassedDouble (juce::AudioBuffer<double>& buffer) {}
    // A double-precision block while a preparation holds the chain.
    virtual void processUnavailableDouble (juce::AudioBuffer<double>& buffer, bool bypassedBlock) {}
    virtual void processUnavailable (FXContext& context, bool bypassedBlock) {}
    virtual void stateLoaded (juce::XmlElement* root) {}
    // Adds the concrete processor's own attributes to the state's root, after "Bypass".
    virtual void writeStateAttributes (juce::XmlElement& root) {}
    // Appends the concrete processor's own elements to the state's root, last.
    virtual void writeStateElements (juce::XmlElement& root) {}

    // Sends every parameter's current value to its audio callback, in order.
    void pushAllValues()
    {
        preset->forEachValue ([] (auto& value, size_t) { value.pushValue(); });
    }

    std::atomic<bool> prepared { false };
    // Before the record, which refers to it.
    CurrentPreset currentPreset;
    std::unique_ptr<ChainType> chain;
    std::mutex chainLock;
    std::unique_ptr<Record> preset;
    DryBufferPool dryPool;
    float sampleRate = 0.0f;
    int blockSize = 0;
    int numChannels = 0;
    RelaxedAtomic<bool> bypassed { false };

private:
    juce::dsp::ProcessSpec makeSpec() const
    {
        return { (double) sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels };
    }

    template <size_t... Index>
    static typename Record::Values makeValues (PresetTypeT& set, std::index_sequence<Index...>)
    {
        return { new std::remove_pointer_t<std::tuple_element_t<Index, typename Record::Values>> (set.template get<Index>())... };
    }

    template <size_t... Index>
    void repointValues (PresetTypeT& set, std::index_sequence<Index...>)
    {
        const auto& values = preset->getValues();
        (std::get<Index> (values)->repoint (set.template get<Index>()), ...);
    }

    void clearSurplusOutputs (juce::AudioBuffer<float>& buffer) const
    {
        if (buffer.hasBeenCleared())
            return;
        const auto last = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
        for (int ch = getTotalNumInputChannels(); ch < last; ++ch)
            buffer.clear (ch, 0, buffer.getNumSamples());
    }

    // audio thread, with a block of at least one sample; lockHeld: the caller
    // holds the chain lock.
    void processFloat (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool lockHeld)
    {
        juce::ScopedNoDenormals noDenormals;
        clearSurplusOutputs (buffer);

        if (bypassed)
        {
            processFloatBypassed (buffer, lockHeld);
            return;
        }

        juce::ignoreUnused (midi);
        forEachSlice (buffer, lockHeld, [this] (FXContext& context, bool locked) {
            preProcess (context);
            if (locked)
            {
                preChain (context);
                chain->process (context);
                postChain (context);
            }
            else
            {
                processUnavailable (context, false);
            }
            postProcess (context);
        });
    }

    void processFloatBypassed (juce::AudioBuffer<float>& buffer, bool lockHeld)
    {
        forEachSlice (buffer, lockHeld, [this] (FXContext& context, bool locked) {
            if (locked)
            {
                preBypass (context);
                chain->processBypassed (context);
                postBypass (context);
            }
            else
            {
                processUnavailable (context, true);
            }
        });
    }

    // Runs f(context, chainLocked) over the block. The chain lock is only
    // ever try-locked (by the caller); when it is busy (a preparation is
    // running) the whole block runs unlocked. With the lock, the block is cut
    // into slices no longer than the prepared maximum, so a block larger than
    // announced never runs past the pool's buffers.
    template <typename Function>
    void forEachSlice (juce::AudioBuffer<float>& buffer, bool lockHeld, Function&& f)
    {
        juce::dsp::AudioBlock<float> whole (buffer);
        const auto total = (int) whole.getNumSamples();

        const bool locked = lockHeld && chain != nullptr && prepared.load();
        const auto step = locked ? dryPool.maxBlockSize : total;

        int start = 0;
        do
        {
            const auto length = juce::jmin (step, total - start);
            auto slice = whole.getSubBlock ((size_t) start, (size_t) length);
            FXContext context (slice, &dryPool);

            if (locked && length != dryPool.blockSize)
                dryPool.setBlockSize (length);

            f (context, locked);
            start += length;
        } while (start < total && step > 0);
    }

    juce::AudioBuffer<float> doubleScratch;
    std::atomic<bool> knobsNeedConnecting { false };
};
