/*
 * Runs a multichannel Butterworth cascade split between a control thread and a processing thread.
 * The control side designs with its own Designer into the exchange's writable bank and publishes
 * it. The processing side takes the latest bank at the start of each block and in each getter,
 * then runs the stereo kernel over channel pairs and the mono kernel over any odd channel. In the
 * gliding kind, requests set relaxed-atomic targets and raise glideRequested. process then
 * redesigns the bank in use every glideInterval samples with a second Designer, stepping the
 * current values toward the targets, until a published design matches them.
 */
#include "effects/butterworth/ButterFilter.h"

#include <algorithm>
#include <cmath>

namespace Filter::Butter
{
// The exchange banks and every channel's histories are sized for maxStages, so any design up to
// maxOrder fits. Only the gliding kind gets glideDesigner, which glideStep dereferences.
template <bool Gliding>
Butter_Filter<Gliding>::Butter_Filter (FilterType filterType, int maximumOrder)
    : type (filterType),
      maxOrder (std::max (0, maximumOrder)),
      maxStages (Designer::maxStagesFor (filterType, maximumOrder)),
      exchange (maxStages),
      controlDesigner (filterType, maximumOrder)
{
    if constexpr (Gliding)
        glideDesigner = std::make_unique<Designer> (filterType, maximumOrder);
}

template <bool Gliding>
Butter_Filter<Gliding>::~Butter_Filter() = default;

template <bool Gliding>
void Butter_Filter<Gliding>::setNumChannels (int n)
{
    // An unchanged count returns early and keeps the histories; any other count discards them all
    // and reallocates them zeroed.
    n = std::max (0, n);
    if (n == numChannels)
        return;

    channels.clear();
    channels.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
        channels.emplace_back (maxStages);
    numChannels = n;
}

//==============================================================================
// control side

template <bool Gliding>
void Butter_Filter<Gliding>::designAndPublish (const DesignValues& values) noexcept
{
    // Designs straight into the writable bank and stores the values beside the sections. publish
    // then hands the whole bank over, so the processing side learns what its sections were made
    // for.
    auto& bank = exchange.writable();
    bank.values = values;
    bank.numStages = controlDesigner.design (values, bank.sections.get());
    exchange.publish();
}

template <bool Gliding>
DesignValues Butter_Filter<Gliding>::getTargets() const noexcept
{
    // Brace order follows DesignValues: sampleRate, order, frequency, width, gainDb.
    return { targetSampleRate, targetOrder, targetFrequency, targetWidth, targetGainDb };
}

template <bool Gliding>
void Butter_Filter<Gliding>::adoptTargets() noexcept
{
    // The order is limited before it is stored, so controlValues and the published values hold the
    // order actually designed: with maxOrder 4, 5.7 becomes 4 and 2.9 becomes 2.
    auto values = getTargets();
    values.order = controlDesigner.limitOrder (values.order);
    controlValues = values;

    // A sample rate that is zero, negative or NaN records the values but publishes nothing.
    if (values.sampleRate > 0.0)
        designAndPublish (values);
}

template <bool Gliding>
void Butter_Filter<Gliding>::requestDesign (const DesignValues& values) noexcept
{
    if constexpr (Gliding)
    {
        // Targets are stored before any adoption, because adoptTargets and glideStep read them
        // back.
        targetSampleRate = values.sampleRate;
        targetOrder = values.order;
        targetFrequency = values.frequency;
        targetWidth = values.width;
        targetGainDb = values.gainDb;

        // Never designed, or smoothing off: adopt at once. Otherwise the processing side glides.
        if (controlValues.sampleRate <= 0.0 || ! smoothingEnabled)
            adoptTargets();
        else
            glideRequested.store (true, std::memory_order_release);
    }
    else
    {
        // The immediate kind keeps the values even without a usable sample rate, so later
        // single-quantity requests build on them.
        controlValues = values;
        if (controlValues.sampleRate > 0.0)
        {
            controlValues.order = controlDesigner.limitOrder (controlValues.order);
            designAndPublish (controlValues);
        }
    }
}

template <bool Gliding>
void Butter_Filter<Gliding>::requestOne (double DesignValues::* quantity, double value) noexcept
{
    // The gliding kind starts from the targets, so a frequency request followed by a gain request
    // keeps both.
    auto values = Gliding ? getTargets() : controlValues;
    values.*quantity = value;
    requestDesign (values);
}

template <bool Gliding>
void Butter_Filter<Gliding>::requestSampleRate (double sampleRate) noexcept
{
    // With smoothing on and a design in place, a new sample rate, like a new order, only becomes a
    // target. The glide never moves it, so it takes effect at applyTargets.
    requestOne (&DesignValues::sampleRate, sampleRate);
}

template <bool Gliding>
void Butter_Filter<Gliding>::requestOrder (double order) noexcept
{
    requestOne (&DesignValues::order, order);
}

template <bool Gliding>
void Butter_Filter<Gliding>::requestFrequency (double frequency) noexcept
{
    requestOne (&DesignValues::frequency, frequency);
}

template <bool Gliding>
void Butter_Filter<Gliding>::requestWidth (double width) noexcept
{
    requestOne (&DesignValues::width, width);
}

template <bool Gliding>
void Butter_Filter<Gliding>::requestGain (double gainDb) noexcept
{
    requestOne (&DesignValues::gainDb, gainDb);
}

// The immediate kind has nothing to adopt: its requests are designed at once.
template <bool Gliding>
void Butter_Filter<Gliding>::applyTargets() noexcept
{
    // The processing side ends its glide when it takes over this design
    // (its current values then equal the targets). Designing even when
    // nothing changed is harmless and needs no look at the processing side.
    if constexpr (Gliding)
        adoptTargets();
}

//==============================================================================
// processing side

template <bool Gliding>
bool Butter_Filter<Gliding>::glideTargetsDiffer() const noexcept
{
    // Sample rate and order are left out because they never glide. Width counts only for types
    // using it, and gain only for shelves.
    return current.frequency != targetFrequency
        || (usesWidth (type) && current.width != targetWidth)
        || (usesGain (type) && current.gainDb != targetGainDb);
}

template <bool Gliding>
void Butter_Filter<Gliding>::takeLatestDesign() noexcept
{
    if constexpr (Gliding)
    {
        // Captured before either step, so a glide already running keeps its samplesToNextStep.
        const bool wasGliding = smoothingActive;

        // A glide request first: its acquire makes every design published before it visible below.
        if (glideRequested.load (std::memory_order_relaxed) && glideRequested.exchange (false, std::memory_order_acquire))
            smoothingActive = true;

        // On a newly published bank, current becomes its adopted values. The glide then continues
        // only if the targets have since moved on, even if a request set smoothingActive just
        // above.
        if (exchange.takeLatest())
        {
            current = exchange.current().values;
            smoothingActive = glideTargetsDiffer();
        }

        // A glide that starts steps at once; one already running keeps its cadence.
        if (smoothingActive && ! wasGliding)
            samplesToNextStep = 0;
    }
    else
    {
        exchange.takeLatest();
    }
}

namespace
{
// Moves `value` linearly toward `target` by at most `step`; true while not there.
bool moveToward (double& value, double target, double step) noexcept
{
    // A zero step, a distance within one step, or a non-finite distance jumps straight to the
    // target. Example: value 1, target 1.3, step 0.5 ends at 1.3 and returns false.
    if (step == 0.0 || std::abs (target - value) <= step || ! std::isfinite (target - value))
    {
        value = target;
        return false;
    }

    value += target > value ? step : -step;
    return true;
}
} // namespace

template <bool Gliding>
void Butter_Filter<Gliding>::glideStep() noexcept
{
    // Only called on the gliding kind.
    const auto steps = (double) glideInterval / current.sampleRate; // seconds per step
    // At 48 kHz a step lasts 8/48000 s: about 0.00167 octave, width 0.0167 or 0.0167 dB. One
    // octave therefore takes 600 steps, 0.1 s.
    bool moving = false;

    // Frequency: on a log2 scale, in float like the per-step rate, so equal moves per octave.
    const double targetFrequencyNow = targetFrequency;
    // The atomic target is read once so every comparison below sees one value. The floors keep
    // both logarithms finite for zero or negative frequencies.
    if (current.frequency < 0.0001)
        current.frequency = 0.0001;

    const auto logCurrent = (float) std::log2 (current.frequency);
    const auto logTarget = targetFrequencyNow < 0.001 ? -10.0f : (float) std::log2 (targetFrequencyNow);

    if (targetFrequencyNow > current.frequency)
    {
        // The move is done in float; reaching or passing the log target assigns the exact target,
        // so the glide ends on it and stops.
        const auto next = (float) (logCurrent + frequencyRate * steps);
        if (next >= logTarget)
        {
            current.frequency = targetFrequencyNow;
        }
        else
        {
            current.frequency = std::exp2 ((double) next);
            moving = true;
        }
    }
    else if (targetFrequencyNow < current.frequency)
    {
        const auto next = (float) (logCurrent - frequencyRate * steps);
        if (next <= logTarget)
        {
            current.frequency = targetFrequencyNow;
        }
        else
        {
            current.frequency = std::exp2 ((double) next);
            moving = true;
        }
    }
    else
    {
        current.frequency = targetFrequencyNow; // equal, or a NaN target: take it and stop
    }

    // moving sits after the call so moveToward always runs and is never short-circuited.
    if (usesWidth (type))
        moving = moveToward (current.width, targetWidth, widthRate * steps) || moving;

    if (usesGain (type))
        moving = moveToward (current.gainDb, targetGainDb, gainRate * steps) || moving;

    smoothingActive = moving;

    // Redesigns in place into the bank in use rather than publishing, so only the processing side
    // touches it. A separate Designer keeps the two threads off shared layouts. Without a sample
    // rate the previous sections stay.
    if (current.sampleRate > 0.0)
    {
        auto& bank = exchange.current();
        bank.values = current;
        bank.numStages = glideDesigner->design (current, bank.sections.get());
    }
}

template <bool Gliding>
void Butter_Filter<Gliding>::process (const juce::dsp::AudioBlock<const float>& input,
                                      const juce::dsp::AudioBlock<float>& output) noexcept
{
    // Takes over any published design before the block is cut into chunks.
    takeLatestDesign();

    // Channels beyond numChannels have no histories and are only copied.
    const auto channelCount = std::min ({ input.getNumChannels(), output.getNumChannels(), (size_t) numChannels });
    const auto numSamples = std::min (input.getNumSamples(), output.getNumSamples());

    size_t position = 0;
    while (position < numSamples)
    {
        auto length = numSamples - position;

        if constexpr (Gliding)
        {
            // One step every 8 samples, counted across blocks, so a glide
            // takes the same time whatever the hosts' block sizes.
            if (smoothingActive)
            {
                // Example: 3 samples left from the last block and a 512-sample block give a
                // 3-sample chunk with the old sections, then a step and 8-sample chunks. If a step
                // ends the glide, its chunk is still 8 long and the next takes the rest.
                if (samplesToNextStep == 0)
                {
                    glideStep();
                    samplesToNextStep = glideInterval;
                }
                length = std::min (length, (size_t) samplesToNextStep);
                samplesToNextStep -= (int) length;
            }
        }

        runSections (input, output, channelCount, position, length);
        position += length;
    }

    // Channels without a history pass unchanged.
    for (auto ch = channelCount; ch < std::min (input.getNumChannels(), output.getNumChannels()); ++ch)
        if (input.getChannelPointer (ch) != output.getChannelPointer (ch))
            std::copy_n (input.getChannelPointer (ch), numSamples, output.getChannelPointer (ch));
}

template <bool Gliding>
void Butter_Filter<Gliding>::runSections (const juce::dsp::AudioBlock<const float>& input,
                                          const juce::dsp::AudioBlock<float>& output,
                                          size_t channelCount, size_t start, size_t length) noexcept
{
    // Read once per chunk, so every channel of the chunk runs the same sections.
    const auto& bank = exchange.current();
    const auto& kernels = cascadeKernels();
    size_t ch = 0;

    // Channels pair as (0,1), (2,3) and so on; with five channels, two stereo calls are followed
    // by channel 4 on the mono kernel.
    for (; ch + 1 < channelCount; ch += 2)
        kernels.runStereo (bank.sections.get(), bank.numStages,
                           channels[ch].states.get(), channels[ch + 1].states.get(),
                           input.getChannelPointer (ch) + start, input.getChannelPointer (ch + 1) + start,
                           output.getChannelPointer (ch) + start, output.getChannelPointer (ch + 1) + start,
                           length);

    if (ch < channelCount)
        kernels.runMono (bank.sections.get(), bank.numStages, channels[ch].states.get(),
                         input.getChannelPointer (ch) + start, output.getChannelPointer (ch) + start, length);
}

template <bool Gliding>
void Butter_Filter<Gliding>::reset() noexcept
{
    // Zeroes all count histories of each channel; the sections in use stay.
    for (auto& channel : channels)
        std::fill_n (channel.states.get(), channel.count, BiquadState {});
}

template <bool Gliding>
int Butter_Filter<Gliding>::getNumStages() noexcept
{
    // Every getter first takes over a published design, so it may change the bank and
    // smoothingActive; processing side only.
    takeLatestDesign();
    return exchange.current().numStages;
}

template <bool Gliding>
const Biquad& Butter_Filter<Gliding>::getStage (int index) noexcept
{
    takeLatestDesign();
    // index must lie in [0, getMaxStages()); stages at or beyond getNumStages() hold whatever an
    // earlier design left there.
    return exchange.current().sections[(size_t) index];
}

template <bool Gliding>
DesignValues Butter_Filter<Gliding>::getCurrent() noexcept
{
    takeLatestDesign();
    // The gliding kind returns the glided values, which are the ones the in-place sections were
    // last designed from.
    if constexpr (Gliding)
        return current;
    else
        return exchange.current().values;
}

template <bool Gliding>
bool Butter_Filter<Gliding>::isSmoothingActive() noexcept
{
    takeLatestDesign();
    return smoothingActive;
}

// Both kinds are built here; the header's extern declarations stop other files instantiating them.
template class Butter_Filter<true>;
template class Butter_Filter<false>;
} // namespace Filter::Butter
