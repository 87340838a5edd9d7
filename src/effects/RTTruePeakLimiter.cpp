#include "effects/RTTruePeakLimiter.h"

#include "effects/FloatVector.h"

#include <algorithm>
#include <cmath>

namespace
{
// Around each peak the gain stays flat at its lowest for this many samples to
// either side, so that the waveform reconstructed between the samples near
// the peak is scaled as the peak itself is (the interpolation's main lobes
// lie within it).
constexpr int apronSamples = 8;
// After the last gain cut the gain holds, then recovers exponentially: the hold
// bridges the gaps between the crests of a low voice (under 100 Hz), so a held
// tone is not modulated at its own frequency; the release is slow enough not to
// pump on speech and quick enough not to duck the next word.
constexpr double releaseHoldSeconds = 0.01;
constexpr double releaseSeconds = 0.08;
// A crest that needs a gain within 0.1 dB of the held one renews the hold: the
// crests of a steady low tone read a hair differently as they fall between the
// samples, and a gain let up between them would modulate the tone.
const float holdTolerance = juce::Decibels::decibelsToGain (0.1f);
// Channels of a chunk: the processor's blocks are mono or stereo, and a few
// more cost only stack room.
constexpr int maxChunkChannels = 16;

} // namespace

RTTruePeakLimiter::RTTruePeakLimiter() = default;

int RTTruePeakLimiter::lookAheadSamples (double rate) noexcept
{
    // At least the detector's delay plus the apron and one sample of ramp.
    const auto shortest = TruePeakDetector::delaySamples + apronSamples;
    const auto wanted = std::isfinite (rate) && rate > 0.0 ? (int) std::floor (rate * lookAheadSeconds + 1.0e-9) : 0;
    return std::max (shortest, wanted);
}

void RTTruePeakLimiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    const double rate = sampleRate > 0.0f ? (double) sampleRate : spec.sampleRate;
    numChannels = std::min ((int) spec.numChannels, maxChunkChannels);
    latency = lookAheadSamples (rate);

    // The gain for the peak a required value belongs to is reached rampLength
    // samples after it was pushed and held for the apron on both sides; with the
    // detector's delay this adds up to the look-ahead.
    const auto rampLength = latency - TruePeakDetector::delaySamples - apronSamples + 1;
    const auto holdLength = rampLength + 2 * apronSamples + 1;
    hold.prepare (holdLength);
    ramp.assign ((size_t) rampLength, 1.0f);
    inverseRampLength = 1.0 / (double) rampLength;
    pipelineLength = rampLength + holdLength - 1;

    // Room for the pushes the pipeline depends on, with the detector's history
    // before them, and for twice the look-ahead (so a block's new samples can
    // be written before its delayed ones are read).
    recentLength = std::max (2 * latency, pipelineLength + TruePeakDetector::reachBack);
    recent.assign ((size_t) numChannels * (size_t) recentLength, 0.0f);

    const auto chunk = std::max<int> (1, (int) spec.maximumBlockSize);
    detector.prepare (numChannels, chunk);
    peaks.assign ((size_t) chunk, 0.0f);
    gains.assign ((size_t) chunk, 1.0f);
    remeasured.assign ((size_t) (pipelineLength + TruePeakDetector::reachBack), 0.0f);

    releaseHoldSamples = (int) std::lround (releaseHoldSeconds * rate);
    releaseCoefficient = (float) std::exp (-1.0 / (releaseSeconds * rate));
    reset();
}

void RTTruePeakLimiter::reset()
{
    detector.reset();
    std::fill (recent.begin(), recent.end(), 0.0f);
    writePosition = 0;
    resetGain();
    ceiling = juce::Decibels::decibelsToGain (ceilingDb.load() - safetyMarginDb);
    historyCleared = true;
    stale = false;
}

void RTTruePeakLimiter::resetGain() noexcept
{
    hold.reset();
    std::fill (ramp.begin(), ramp.end(), 1.0f);
    rampSum = (double) ramp.size();
    rampPosition = 0;
    gain = 1.0f;
    holdCountdown = 0;
    unityRun = pipelineLength;
    gainReductionDb = 0.0f;
}

void RTTruePeakLimiter::listen (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto channels = (int) std::min (input.getNumChannels(), (size_t) numChannels);
    const auto total = (int) input.getNumSamples();
    if (channels == 0 || total == 0 || latency == 0)
        return;

    historyCleared = false;
    stale = true;
    auto position = writePosition;
    for (int done = 0; done < total;)
    {
        const auto run = std::min (total - done, recentLength - position);
        for (int ch = 0; ch < channels; ++ch)
            floatvector::copyFinite (recent.data() + (size_t) ch * (size_t) recentLength + position,
                                     input.getChannelPointer ((size_t) ch) + done, run);
        done += run;
        position = position + run == recentLength ? 0 : position + run;
    }
    writePosition = position;
    gainReductionDb = 0.0f;
}

void RTTruePeakLimiter::measureRecent (int channels) noexcept
{
    const auto length = (int) remeasured.size();
    std::fill (remeasured.begin(), remeasured.end(), 0.0f);
    detector.reset();
    const auto start = (writePosition - length + recentLength) % recentLength;
    const auto firstPart = std::min (length, recentLength - start);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* ring = recent.data() + (size_t) ch * (size_t) recentLength;
        detector.raisePeaks (ch, ring + start, remeasured.data(), firstPart, ceiling);
        detector.raisePeaks (ch, ring, remeasured.data() + firstPart, length - firstPart, ceiling);
    }
}

void RTTruePeakLimiter::remeasure (int channels) noexcept
{
    measureRecent (channels);
    const auto length = (int) remeasured.size();

    // The first estimates saw the detector's cleared history: the pushes the
    // pipeline depends on are the ones after them.
    hold.reset();
    std::fill (ramp.begin(), ramp.end(), 1.0f);
    rampSum = (double) ramp.size();
    rampPosition = 0;
    auto ramped = 1.0f;
    unityRun = 0;
    for (int i = TruePeakDetector::reachBack; i < length; ++i)
    {
        const auto required = requiredGain (remeasured[(size_t) i]);
        ramped = pushRequired (required);
        unityRun = required < 1.0f ? 0 : unityRun + 1;
    }
    if (ramped <= gain)
    {
        gain = ramped;
        holdCountdown = releaseHoldSamples;
    }
}

void RTTruePeakLimiter::setCeilingDb (float dBTP)
{
    if (! std::isnan (dBTP))
        ceilingDb = std::clamp (dBTP, minimumCeilingDb, maximumCeilingDb);
}

void RTTruePeakLimiter::setParameter (int index, float value)
{
    if (index == 0)
        setCeilingDb (value);
}

float RTTruePeakLimiter::getParameter (int index)
{
    return index == 0 ? getCeilingDb() : 0.0f;
}

void RTTruePeakLimiter::process (const FXContext& context)
{
    if (context.isBypassed || bypassed)
    {
        processBypassed (context);
        return;
    }
    const auto& block = context.getOutputBlock();
    run (block, block, true);
}

void RTTruePeakLimiter::process (const FXContextNonReplacing& context)
{
    if (handleBypass (context, false))
        return;
    run (context.getInputBlock(), context.getOutputBlock(), true);
}

void RTTruePeakLimiter::processDelayOnly (const FXContext& context)
{
    const auto& block = context.getOutputBlock();
    run (block, block, false);
}

void RTTruePeakLimiter::processBypassed (const FXContext&)
{
    if (! historyCleared)
        reset();
}

void RTTruePeakLimiter::processBypassed (const FXContextNonReplacing&)
{
    if (! historyCleared)
        reset();
}

void RTTruePeakLimiter::run (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output,
                             bool limit) noexcept
{
    const auto channels = (int) std::min ({ input.getNumChannels(), output.getNumChannels(), (size_t) numChannels });
    const auto total = (int) std::min (input.getNumSamples(), output.getNumSamples());
    if (channels == 0 || total == 0 || peaks.empty())
        return;

    historyCleared = false;
    const auto target = juce::Decibels::decibelsToGain (ceilingDb.load() - safetyMarginDb);
    if (stale)
    {
        // Switched on after listening: the detector picks the stream up where
        // it is, and the gain starts from unity and comes down for what comes
        // next, without a step (the owner fades the limited sound in over
        // what the look-ahead held).
        ceiling = target;
        measureRecent (channels);
        resetGain();
        stale = false;
    }
    else if (target != ceiling)
    {
        // A new ceiling: what the look-ahead holds is measured against it.
        ceiling = target;
        remeasure (channels);
    }

    const auto chunk = (int) peaks.size();
    float lowest = 1.0f;
    const float* in[maxChunkChannels];
    float* out[maxChunkChannels];
    for (int start = 0; start < total; start += chunk)
    {
        const auto length = std::min (chunk, total - start);
        for (int ch = 0; ch < channels; ++ch)
        {
            in[ch] = input.getChannelPointer ((size_t) ch) + start;
            out[ch] = output.getChannelPointer ((size_t) ch) + start;
        }
        runChunk (in, out, channels, length, limit);
        lowest = std::min (lowest, *std::min_element (gains.begin(), gains.begin() + length));
    }

    gainReductionDb = limit ? std::max (0.0f, -20.0f * std::log10 (std::max (lowest, 1.0e-9f))) : 0.0f;
}

float RTTruePeakLimiter::requiredGain (float peak) const noexcept
{
    if (peak <= ceiling)
        return 1.0f;
    // A peak too large to divide by (an overflowing interpolation) asks for silence.
    const auto required = ceiling / peak;
    return std::isfinite (required) ? required : 0.0f;
}

float RTTruePeakLimiter::pushRequired (float required) noexcept
{
    const auto held = hold.push (required);

    rampSum += (double) held - (double) ramp[(size_t) rampPosition];
    ramp[(size_t) rampPosition] = held;
    if (++rampPosition == (int) ramp.size())
    {
        // Sum afresh once per turn, so rounding never accumulates.
        rampPosition = 0;
        rampSum = 0.0;
        for (auto value : ramp)
            rampSum += (double) value;
    }
    return (float) (rampSum * inverseRampLength);
}

float RTTruePeakLimiter::nextGain (float required) noexcept
{
    const auto ramped = pushRequired (required);

    if (ramped <= gain)
    {
        gain = ramped;
        holdCountdown = releaseHoldSamples;
    }
    else if (holdCountdown > 0)
    {
        if (ramped <= gain * holdTolerance)
            holdCountdown = releaseHoldSamples;
        else
            --holdCountdown;
    }
    else
    {
        // Approaches the ramp from below, so the gain never exceeds what the peaks allow.
        gain = ramped + (gain - ramped) * releaseCoefficient;
        if (ramped >= 1.0f && gain > 1.0f - 1.0e-6f)
            gain = 1.0f;
    }
    return gain;
}

void RTTruePeakLimiter::runChunk (const float* const* input, float* const* output, int channels, int numSamples,
                                  bool limit) noexcept
{
    std::fill (peaks.begin(), peaks.begin() + numSamples, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
        detector.raisePeaks (ch, input[ch], peaks.data(), numSamples, ceiling);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto required = requiredGain (peaks[(size_t) i]);
        if (required == 1.0f && unityRun >= pipelineLength && gain == 1.0f)
        {
            // The hold and the ramp hold only unity: pushing another changes nothing.
            gains[(size_t) i] = 1.0f;
            continue;
        }
        const auto g = nextGain (required);
        unityRun = required < 1.0f ? 0 : std::min (unityRun + 1, pipelineLength);
        gains[(size_t) i] = limit ? g : 1.0f;
    }

    // In runs that wrap around neither the written nor the read part of the
    // ring and are no longer than the look-ahead, so that the new samples
    // never take the place of a delayed one still to be read (the ring holds
    // more than twice the look-ahead) and in-place blocks work.
    auto position = writePosition;
    for (int done = 0; done < numSamples;)
    {
        const auto delayedPosition = position - latency < 0 ? position - latency + recentLength : position - latency;
        const auto run = std::min ({ numSamples - done, latency, recentLength - position, recentLength - delayedPosition });
        for (int ch = 0; ch < channels; ++ch)
        {
            float* ring = recent.data() + (size_t) ch * (size_t) recentLength;
            floatvector::copyFinite (ring + position, input[ch] + done, run);
            floatvector::multiply (output[ch] + done, ring + delayedPosition, gains.data() + done, run);
        }
        done += run;
        position = position + run == recentLength ? 0 : position + run;
    }
    writePosition = position;
}
