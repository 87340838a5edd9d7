#include "effects/SingleTapDelay.h"

#include "fx/NestedStage.h"

#include <cmath>

namespace
{
// destination = source * gain, without the multiply (or the copy) where it changes nothing.
inline void scaleInto (float* destination, const float* source, float gain, size_t count) noexcept
{
    if (gain != 1.0f)
        juce::FloatVectorOperations::multiply (destination, source, gain, (int) count);
    else if (destination != source)
        juce::FloatVectorOperations::copy (destination, source, (int) count);
}

// slots[i] -> destination[i] and source[i] * gain -> slots[i]. Source and
// destination may be the same memory, the slots never overlap them. In runs of
// 8 through registers, which GCC turns into vector code at -O2; x * 1 is x, so
// a unit gain changes no bits.
inline void exchangeWithSlots (float* slots, const float* source, float* destination, int count, float gain) noexcept
{
    constexpr int width = 8;
    int i = 0;
    for (; i + width <= count; i += width)
    {
        float entering[width], leaving[width];
        for (int k = 0; k < width; ++k)
            entering[k] = source[i + k] * gain;
        for (int k = 0; k < width; ++k)
            leaving[k] = slots[i + k];
        for (int k = 0; k < width; ++k)
            slots[i + k] = entering[k];
        for (int k = 0; k < width; ++k)
            destination[i + k] = leaving[k];
    }
    for (; i < count; ++i)
    {
        const auto entering = source[i] * gain;
        const auto leaving = slots[i];
        slots[i] = entering;
        destination[i] = leaving;
    }
}

enum ParameterIndex
{
    delayTimeIndex = 0,
    pitchIndex = 1,
    gainIndex = 2,
    cutoffIndex = 3,
    panIndex = 4
};
} // namespace

SingleTapDelay::SingleTapDelay (float time, float pitchSemitones, float linearGain, float cutoffHz, float pan)
    : memory (new DelayMemory (0, 0)), delayTime (time), gain (linearGain), pitchEnabled (pitchSemitones != 0.0f)
{
    setParameter (pitchIndex, pitchSemitones);
    setParameter (cutoffIndex, cutoffHz);
    setParameter (panIndex, pan);
}

SingleTapDelay::~SingleTapDelay() = default;

void SingleTapDelay::setParameter (int index, float value)
{
    switch (index)
    {
        case delayTimeIndex: setDelayTime (value); break;
        case pitchIndex: pitchShifter.setParameter (0, value); break;
        case gainIndex: gain = value; break;
        case cutoffIndex:
            // A cutoff of 0 or less (or NaN) switches the tone filter off and keeps its frequency.
            if (value > 0.0f)
            {
                lowPass.bypassed = false;
                lowPass.setParameter (0, value);
            }
            else
            {
                lowPass.bypassed = true;
            }
            break;
        case panIndex: panner.setParameter (0, value); break;
        default: break;
    }
}

float SingleTapDelay::getParameter (int index)
{
    switch (index)
    {
        case delayTimeIndex: return delayTime;
        case pitchIndex: return pitchShifter.getParameter (0);
        case gainIndex: return gain;
        case cutoffIndex: return lowPass.getParameter (0);
        case panIndex: return panner.getParameter (0);
        default: return 0.0f;
    }
}

void SingleTapDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto rate = (float) spec.sampleRate;

    if (pitchEnabled)
    {
        pitchShifter.sampleRate = rate;
        pitchShifter.prepare (spec);
    }
    lowPass.sampleRate = rate;
    lowPass.prepare (spec);
    panner.sampleRate = rate;
    panner.prepare (spec);

    setDelayTime (delayTime);
    // A line kept from before (the time gives less than one sample) gets this
    // prepared channel count; either way the memory starts clear.
    auto* current = memory.peek();
    if (current->channels != spec.numChannels)
        memory.replace (new DelayMemory (spec.numChannels, current->length, outsideListener == nullptr));
    else
        current->clear();
}

SingleTapDelay::DelayMemory::DelayMemory (size_t numChannels, int delaySamples, bool storesAudio)
    : ring ((int) numChannels, storesAudio ? juce::jmax (delaySamples, 1) : 1), nextSlot (numChannels, 0),
      length (storesAudio ? juce::jmax (delaySamples, 0) : 0), channels (numChannels)
{
    ring.clear();
}

void SingleTapDelay::DelayMemory::clear() noexcept
{
    ring.clear();
    std::fill (nextSlot.begin(), nextSlot.end(), 0);
}

void SingleTapDelay::DelayMemory::delay (const float* source, float* destination, size_t count, size_t channel,
                                         float tapGain) noexcept
{
    if (length == 0)
    {
        scaleInto (destination, source, tapGain, count);
        return;
    }

    // Each slot holds the (scaled) input of `length` samples ago: read it out,
    // store the new input in its place, in one pass per contiguous run of slots.
    auto* slots = ring.getWritePointer ((int) channel);
    auto slot = nextSlot[channel];
    while (count > 0)
    {
        const auto run = (int) juce::jmin (count, (size_t) (length - slot));
        exchangeWithSlots (slots + slot, source, destination, run, tapGain);
        source += run;
        destination += run;
        count -= (size_t) run;
        slot += run;
        if (slot == length)
            slot = 0;
    }
    nextSlot[channel] = slot;
}

void SingleTapDelay::setDelayTime (float time)
{
    delayTime = time;
    const float rate = sampleRate;
    if (rate <= 0.0f)
        return;

    const float samples = rate * (time * timeUnit);
    if (! (samples >= 1.0f)) // 0 samples or less, or not a number: keep the line
        return;

    const auto newDelay = (int) juce::jmin (samples, maxDelaySeconds * rate);
    delaySamples = newDelay;
    memory.replace (new DelayMemory (spec.numChannels, newDelay, outsideListener == nullptr));
    if (outsideListener != nullptr)
        outsideListener->tapDelayChanged();
}

void SingleTapDelay::clearMemory() noexcept
{
    memory.acquire()->clear();
    memory.release();
    if (pitchEnabled)
        pitchShifter.reset();
    // The low-pass feeds the line: what still rings in it would enter the
    // cleared line and come back at the tap's time.
    lowPass.reset();
}

void SingleTapDelay::reset()
{
    lowPass.reset();
    panner.reset();
    memory.acquire()->clear();
    memory.release();
}

void SingleTapDelay::delayBlock (const juce::dsp::AudioBlock<const float>& source, const juce::dsp::AudioBlock<float>& destination,
                                 float factor) noexcept
{
    auto* current = memory.acquire();
    const auto channels = juce::jmin (destination.getNumChannels(), current->channels);
    const auto samples = destination.getNumSamples();
    for (size_t ch = 0; ch < channels; ++ch)
        current->delay (source.getChannelPointer (ch), destination.getChannelPointer (ch), samples, ch, factor);
    memory.release();

    // Channels the line was not prepared for pass undelayed.
    for (size_t ch = channels; ch < destination.getNumChannels(); ++ch)
        scaleInto (destination.getChannelPointer (ch), source.getChannelPointer (ch), factor, samples);
}

bool SingleTapDelay::runsAudio (FX& stage, size_t samples) noexcept
{
    // The rule of runNestedStage for a context that is not bypassed.
    if (stage.mixer != nullptr)
        stage.mixer->mix = stage.mixer->targetMix;
    return ! (stage.bypassed || samples == 0 || (stage.mixer != nullptr && stage.mixer->mix <= 0.0f));
}

void SingleTapDelay::processToneStages (const FXContext& context)
{
    runNestedStage (lowPass, context);

    if (pitchEnabled && pitchShifter.sampleRate > 0.0f)
        runNestedStage (pitchShifter, context);
}

void SingleTapDelay::processBeforeDelay (const FXContext& context)
{
    processToneStages (context);
    if (const float factor = gain; factor != 1.0f)
        context.getOutputBlock().multiplyBy (factor);
}

void SingleTapDelay::processAfterDelay (const FXContext& context)
{
    runNestedStage (panner, context);
}

void SingleTapDelay::process (const FXContext& context)
{
    const auto& block = context.getOutputBlock();

    processToneStages (context);

    const float factor = gain;
    if (delayTime > 0.0f && ! context.isBypassed)
    {
        // The gain is applied as the samples enter the delay: the same products as before it.
        delayBlock (block, block, factor);
    }
    else if (factor != 1.0f)
    {
        block.multiplyBy (factor);
    }

    processAfterDelay (context);
}

void SingleTapDelay::process (const FXContextNonReplacing& context)
{
    if (handleBypass (context, false))
        return;

    const auto& in = context.getInputBlock();
    const auto& out = context.getOutputBlock();
    const auto channels = juce::jmin (in.getNumChannels(), out.getNumChannels());
    const auto samples = juce::jmin (in.getNumSamples(), out.getNumSamples());
    const auto source = in.getSubsetChannelBlock (0, channels).getSubBlock (0, samples);
    auto common = out.getSubsetChannelBlock (0, channels).getSubBlock (0, samples);

    if (lowPass.mixer != nullptr || pitchShifter.mixer != nullptr || panner.mixer != nullptr)
    {
        // A mixer needs its dry copy from an in-place context.
        common.copyFrom (source);
        process (FXContext (common, nullptr));
        return;
    }

    // The same stages as in place, but the first one that writes reads the
    // input directly, which saves copying the input into the output first.
    bool written = false;
    const auto runEmbedded = [&] (FX& stage) {
        if (! runsAudio (stage, samples))
        {
            stage.processBypassed (FXContext (common, nullptr));
            return;
        }
        if (written)
            stage.process (FXContext (common, nullptr));
        else
            stage.process (FXContextNonReplacing (source, common));
        written = true;
    };

    runEmbedded (lowPass);
    if (pitchEnabled && pitchShifter.sampleRate > 0.0f)
        runEmbedded (pitchShifter);

    const auto signal = written ? juce::dsp::AudioBlock<const float> (common) : source;
    const float factor = gain;
    if (delayTime > 0.0f)
        delayBlock (signal, common, factor);
    else if (factor != 1.0f)
        for (size_t ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::multiply (common.getChannelPointer (ch), signal.getChannelPointer (ch), factor, (int) samples);
    else if (! written)
        common.copyFrom (source);

    runNestedStage (panner, FXContext (common, nullptr));
}
