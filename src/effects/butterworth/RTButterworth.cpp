/*
 * Runs a Butterworth stage whose setters store values in relaxed atomics and then call
 * requestSync. requestSync lets one thread at a time through the design gate into syncWithFilter.
 * That either asks the current filter object for a new design or, when the order leaves the
 * object's range, builds a new object and publishes it through the FilterSlot. The audio thread
 * reads state, leases the published object and runs it. prepare waits for the gate and rebuilds
 * from every stored value, and unfiltered blocks clear the filter history once.
 */
#include "effects/butterworth/RTButterworth.h"

#include "fx/Mixer.h"

#include <cmath>
#include <limits>
#include <thread>

using namespace Filter::Butter;

namespace
{
// Releases the design gate when a design step ends, also by an exception (a failed rebuild allocation).
struct GateRelease
{
    std::atomic<bool>& gate;
    // A sequentially consistent store, so all writes made while designing come before the gate is
    // seen open by the next thread that takes it.
    ~GateRelease() { gate.store (false); }
};
} // namespace

template <bool Gliding>
RTButterworth_<Gliding>::RTButterworth_ (FilterType filterType) : type (filterType)
{
}

template <bool Gliding>
RTButterworth_<Gliding>::~RTButterworth_() = default;

// Runs with the design gate held, before each design and state update. A derived class may
// override it.
template <bool Gliding>
void RTButterworth_<Gliding>::onParameterChange()
{
}

//==============================================================================
// values and state

template <bool Gliding>
int RTButterworth_<Gliding>::toOrder (float value) noexcept
{
    // Truncation toward zero, with NaN and out-of-range values made safe to convert.
    if (! (value > -1.0f))
        return 0;
    // NaN and values at or below -1 have already returned 0. (float) INT_MAX rounds up to
    // 2147483648, so this catches every float the int cast could not hold.
    if (value >= (float) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    // Truncates toward zero: 6.9 gives 6, and -0.5 gives 0.
    return (int) value;
}

template <bool Gliding>
bool RTButterworth_<Gliding>::isShelfGainAtIndex2() const noexcept
{
    // BandShelf is excluded: it uses index 2 as width and keeps its gain at index 3.
    return type == LowShelf || type == HighShelf;
}

template <bool Gliding>
StageState RTButterworth_<Gliding>::computeState() const noexcept
{
    // Each atomic is read once, so every test below sees the same pair of values.
    const float sr = sampleRate;
    const float f = frequency;

    if (sr <= 0.0f)
        return StageState::Unprepared;
    // At or above Nyquist, high-pass and band-pass pass nothing and the other types pass
    // everything. For example, with sr 48000 and f 24000 a LowPass is PassThrough and a HighPass
    // is Silent.
    if (f >= 0.5f * sr)
        return (type == HighPass || type == BandPass) ? StageState::Silent : StageState::PassThrough;
    // At 0 Hz or below, low-pass and band-pass pass nothing and the other types pass everything.
    if (f <= 0.0f)
        return (type == LowPass || type == BandPass) ? StageState::Silent : StageState::PassThrough;
    return StageState::Active;
}

template <bool Gliding>
DesignValues RTButterworth_<Gliding>::stageValues() const noexcept
{
    // The order goes in as stored, unclamped; only buildOrder clamps it, to size the object.
    return { (double) sampleRate, (double) order.load(), (double) frequency.load(),
             (double) width.load(), (double) gainDb.load() };
}

template <bool Gliding>
int RTButterworth_<Gliding>::buildOrder() const noexcept
{
    // Order 100 builds a 64-pole object, and 0 builds an empty one.
    return juce::jlimit (0, maxSupportedOrder, order.load());
}

//==============================================================================
// design gate

template <bool Gliding>
void RTButterworth_<Gliding>::requestSync()
{
    // Set before trying for the gate, so a thread that holds it sees the request in its final
    // check.
    syncPending.store (true);

    // Whoever holds the gate re-checks syncPending after letting it go, so a
    // request made while the gate is busy is never lost.
    while (! gateBusy.exchange (true))
    {
        {
            GateRelease release { gateBusy };
            // The flag is cleared before designing, so a value stored during the design sets it
            // again and causes another pass.
            if (syncPending.exchange (false))
                syncWithFilter();
        }

        // A request came in after our exchange. Loop to take the gate again; if another thread
        // holds it by then, the exchange fails and that thread handles the request.
        if (! syncPending.load())
            return;
    }
}

template <bool Gliding>
void RTButterworth_<Gliding>::syncWithFilter()
{
    onParameterChange();
    const auto newState = computeState();

    // Only an Active stage with a built object redesigns. In any other state the object keeps its
    // last design and only the state changes.
    if (newState == StageState::Active && filterBuilt)
    {
        auto* object = filter.get();
        const auto wanted = buildOrder();

        // For example, if getMaxOrder() is 12, orders 6 to 12 redesign in place, while 5 or 13
        // rebuild.
        if (wanted > object->getMaxOrder() || wanted < object->getMaxOrder() / 2)
        {
            rebuildFilter();
        }
        else
        {
            object->requestDesign (stageValues());
            // Until a block has run since the preparation, the values the chain
            // and the host set are where the filter starts, not a glide from the
            // placeholders it was prepared with: that glide would thin out the
            // first third of a second of every render.
            if (! blockProcessed)
                object->applyTargets();
        }
    }

    // Published after the design, so a stage turning Active finds its design waiting.
    state = newState;
    // Frees objects replaced earlier once the audio thread has let go of them. An object still
    // leased stays on the list for a later call.
    filter.releaseRetired();
}

template <bool Gliding>
void RTButterworth_<Gliding>::rebuildFilter()
{
    // Without a sample rate nothing is built and filterBuilt keeps its value, so getNumParameters
    // stays 0 until a prepare with a rate.
    if (sampleRate <= 0.0f)
        return;

    onParameterChange();
    const auto newState = computeState();

    // Allocates on the calling thread, with the object sized by the clamped order.
    auto next = std::make_unique<FilterObject> (type, buildOrder());
    // A new object has never designed, so the values are adopted and designed at once.
    if (newState == StageState::Active)
        next->requestDesign (stageValues());
    // numChannels is -1 until the first prepare.
    if (numChannels > 0)
        next->setNumChannels (numChannels);

    // If an allocation throws before this point, the old object stays published and the caller's
    // GateRelease reopens the gate.
    filter.publish (std::move (next));
    filterBuilt = true;
    state = newState;
}

//==============================================================================
// FX interface

template <bool Gliding>
void RTButterworth_<Gliding>::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Preparation must happen: wait for a setter that is designing right now (microseconds).
    while (gateBusy.exchange (true))
        std::this_thread::yield();

    {
        GateRelease release { gateBusy };
        syncPending.store (false); // the rebuild below uses every stored value
        // Lets syncWithFilter snap to the targets until the first block runs.
        blockProcessed = false;
        numChannels = (int) spec.numChannels;
        // Needed because rebuildFilter returns early when there is no sample rate and sets no
        // state.
        state = computeState();
        rebuildFilter();
    }

    // A setter that found the gate taken during preparation left its value pending, so it is
    // designed here.
    if (syncPending.load())
        requestSync();
}

namespace
{
// Raises the flag when the block's processing ends, whichever way it ends.
struct MarkWhenDone
{
    RelaxedAtomic<bool>& flag;
    // Runs on every return path, including bypass and silence, so any block ends the
    // snap-to-targets window.
    ~MarkWhenDone() { flag = true; }
};
} // namespace

template <bool Gliding>
void RTButterworth_<Gliding>::process (const FXContext& context)
{
    // audio thread
    MarkWhenDone done { blockProcessed };
    auto& block = context.getOutputBlock();
    const auto currentState = state.load();

    // A mix at or below zero would make the wet signal inaudible, so the block is handled as a
    // bypass.
    if (bypassed || context.isBypassed || block.getNumSamples() == 0
        || (mixer != nullptr && mixer->mix <= 0.0f)
        || currentState == StageState::PassThrough || currentState == StageState::Unprepared)
    {
        processBypassed (context);
        return;
    }

    if (currentState == StageState::Silent)
    {
        // The history is left alone, and historyClear keeps its value.
        block.clear();
        return;
    }

    // While the lease lives, releaseRetired cannot free the object this block uses.
    typename decltype (filter)::Lease lease (filter);
    // Null only before the first publish, when the block is left unchanged.
    if (auto* object = lease.get())
    {
        object->process (block, block);
        // The history now holds audio, so the next bypassed block will clear it.
        historyClear = false;
    }
}

template <bool Gliding>
void RTButterworth_<Gliding>::process (const FXContextNonReplacing& context)
{
    // audio thread
    MarkWhenDone done { blockProcessed };
    const auto currentState = state.load();
    // For these states, handleBypass copies input to output even when nothing else bypasses.
    const bool passes = currentState == StageState::PassThrough || currentState == StageState::Unprepared;

    if (handleBypass (context, passes))
        return;

    auto& output = context.getOutputBlock();

    if (currentState == StageState::Silent)
    {
        output.clear();
        return;
    }

    typename decltype (filter)::Lease lease (filter);
    if (auto* object = lease.get())
    {
        object->process (context.getInputBlock(), output);
        historyClear = false;
    }
    else
    {
        // A separate output block would otherwise hold stale data when there is no object yet.
        output.copyFrom (context.getInputBlock());
    }
}

template <bool Gliding>
void RTButterworth_<Gliding>::processBypassed (const FXContext& context)
{
    clearHistoryOnce();
    // Reports the bypassed sample count through samplesBypassed.
    FX::processBypassed (context);
}

template <bool Gliding>
void RTButterworth_<Gliding>::processBypassed (const FXContextNonReplacing& context)
{
    clearHistoryOnce();
    FX::processBypassed (context);
}

template <bool Gliding>
void RTButterworth_<Gliding>::clearHistoryOnce() noexcept
{
    // Clears only once per run of bypassed blocks. reset takes a lease, so no lock is involved.
    if (historyClear)
        return;
    reset();
    historyClear = true;
}

template <bool Gliding>
void RTButterworth_<Gliding>::reset()
{
    // audio thread, or while no block runs
    typename decltype (filter)::Lease lease (filter);
    // Nothing is reset before the first publish.
    if (auto* object = lease.get())
        object->reset();
}

//==============================================================================
// parameters

template <bool Gliding>
void RTButterworth_<Gliding>::setFrequency (float frequencyHz)
{
    // Only frequency skips an unchanged value; the other setters always request a sync.
    if (frequencyHz == frequency)
        return;
    frequency = frequencyHz;
    requestSync();
}

template <bool Gliding>
void RTButterworth_<Gliding>::setOrder (float newOrder)
{
    // Stored truncated, so after setOrder(6.7), getParameter(1) returns 6.
    order = toOrder (newOrder);
    requestSync();
}

template <bool Gliding>
void RTButterworth_<Gliding>::setWidth (float newWidth)
{
    width = newWidth;
    requestSync();
}

template <bool Gliding>
void RTButterworth_<Gliding>::setGain (float newGainDb)
{
    gainDb = newGainDb;
    requestSync();
}

template <bool Gliding>
void RTButterworth_<Gliding>::setParameter (int index, float value)
{
    switch (index)
    {
        case 0: setFrequency (value); break;
        case 1: setOrder (value); break;
        case 2:
            // Index 2 always sets width, and for LowShelf and HighShelf it also sets the gain;
            // getParameter(2) then returns the gain.
            width = value;
            if (isShelfGainAtIndex2())
                gainDb = value;
            requestSync();
            break;
        case 3: setGain (value); break;
        default: break;
    }
}

template <bool Gliding>
float RTButterworth_<Gliding>::getParameter (int index)
{
    switch (index)
    {
        case 0: return frequency;
        case 1: return (float) order.load();
        case 2: return isShelfGainAtIndex2() ? gainDb : width;
        case 3: return gainDb;
        default: return 0.0f;
    }
}

template <bool Gliding>
int RTButterworth_<Gliding>::getNumParameters()
{
    // Stays 0 until a prepare with a sample rate has built the first object.
    if (! filterBuilt)
        return 0;

    switch (type)
    {
        case LowPass:
        case HighPass: return 2;
        case BandPass:
        case BandStop:
        case LowShelf:
        case HighShelf: return 3;
        case BandShelf: return 4;
    }
    // Reached only for a value outside the enum.
    return 0;
}

template <bool Gliding>
void RTButterworth_<Gliding>::set (float frequencyHz)
{
    setFrequency (frequencyHz);
}

template <bool Gliding>
void RTButterworth_<Gliding>::set (float frequencyHz, float newOrder)
{
    // All values are stored before a single requestSync, and frequency has no unchanged-value
    // check here.
    frequency = frequencyHz;
    order = toOrder (newOrder);
    requestSync();
}

template <bool Gliding>
void RTButterworth_<Gliding>::set (float frequencyHz, float newOrder, float widthOrGain)
{
    frequency = frequencyHz;
    order = toOrder (newOrder);
    // The third value follows index 2: it is the gain for LowShelf and HighShelf and the width
    // otherwise.
    if (isShelfGainAtIndex2())
        gainDb = widthOrGain;
    else
        width = widthOrGain;
    requestSync();
}

template <bool Gliding>
void RTButterworth_<Gliding>::set (float frequencyHz, float newOrder, float newWidth, float newGainDb)
{
    frequency = frequencyHz;
    order = toOrder (newOrder);
    width = newWidth;
    gainDb = newGainDb;
    requestSync();
}

// Explicit instantiations matching the extern declarations in the header.
template class RTButterworth_<true>;
template class RTButterworth_<false>;
