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

// The gain a peak requires to stay under the ceiling: 1 when it does; 0,
// silence, for a peak too large to divide by (an overflowing interpolation).
template <typename T>
inline T gainFor (T peak, float ceiling) noexcept
{
    return peak <= ceiling ? T {} + 1.0f : floatvector::finiteOrZero (ceiling / peak);
}

// gainFor() of each peak; returns the smallest.
FEROLUNE_VECTOR_CLONES
float requiredGains (const float* peaks, float* required, int numSamples, float ceiling) noexcept
{
    using namespace floatvector;
    const auto one = broadcast (1.0f);
    auto smallest = one;
    int i = 0;
    for (; i + width <= numSamples; i += width)
    {
        const auto peak = load (peaks + i);
        const auto gain = gainFor (peak, ceiling);
        store (required + i, gain);
        smallest = gain < smallest ? gain : smallest;
    }
    auto result = 1.0f;
    for (int lane = 0; lane < width; ++lane)
        result = std::min (result, smallest[lane]);
    for (; i < numSamples; ++i)
    {
        required[i] = gainFor (peaks[i], ceiling);
        result = std::min (result, required[i]);
    }
    return result;
}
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
    rampedScratch.assign ((size_t) chunk, 1.0f);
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
    ceiling = linearCeiling();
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
    float* pushes = remeasured.data() + TruePeakDetector::reachBack;
    const auto count = length - TruePeakDetector::reachBack;
    unityRun = 0;
    for (int i = 0; i < count; ++i)
    {
        pushes[i] = requiredGain (pushes[i]);
        unityRun = pushes[i] < 1.0f ? 0 : unityRun + 1;
    }
    pushRequired (pushes, pushes, count);
    const auto ramped = count > 0 ? pushes[count - 1] : 1.0f;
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
    const auto target = linearCeiling();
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
        lowest = std::min (lowest, runChunk (in, out, channels, length, limit));
    }

    gainReductionDb = limit && lowest < 1.0f ? -20.0f * std::log10 (std::max (lowest, 1.0e-9f)) : 0.0f;
}

float RTTruePeakLimiter::linearCeiling() noexcept
{
    // Converted only when the ceiling moved: the power is dear at small blocks.
    const auto dB = ceilingDb.load();
    if (dB != convertedCeilingDb)
    {
        convertedCeilingDb = dB;
        convertedCeiling = juce::Decibels::decibelsToGain (dB - safetyMarginDb);
    }
    return convertedCeiling;
}

float RTTruePeakLimiter::requiredGain (float peak) const noexcept
{
    return gainFor (peak, ceiling);
}

void RTTruePeakLimiter::pushRequired (const float* required, float* ramped, int numSamples) noexcept
{
    hold.push (required, ramped, numSamples);

    // The ramp: the average of the last rampLength held values, its state in locals.
    const auto length = (int) ramp.size();
    float* values = ramp.data();
    auto sum = rampSum;
    auto pos = rampPosition;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto held = ramped[i];
        sum += (double) held - (double) values[pos];
        values[pos] = held;
        if (++pos == length)
        {
            // Sum afresh once per turn, so rounding never accumulates.
            pos = 0;
            sum = 0.0;
            for (int j = 0; j < length; ++j)
                sum += (double) values[j];
        }
        ramped[i] = (float) (sum * inverseRampLength);
    }
    rampSum = sum;
    rampPosition = pos;
}

float RTTruePeakLimiter::followRamp (const float* required, const float* ramped, float* gainOfSample, int numSamples) noexcept
{
    // Coming down: the gain follows the ramp and the hold starts again. Held:
    // the gain stays, and a crest needing about the same gain renews the hold.
    // Released: the gain approaches the ramp from below, so it never exceeds
    // what the peaks allow. Written without branches (on dense material the
    // three cases alternate unpredictably) and with the state in locals.
    auto g = gain;
    auto countdown = holdCountdown;
    auto unity = unityRun;
    auto lowest = 1.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto target = ramped[i];
        const bool falling = target <= g;
        const bool holding = countdown > 0;
        const bool renewed = falling | (holding & (target <= g * holdTolerance));
        auto released = target + (g - target) * releaseCoefficient;
        released = (target >= 1.0f) & (released > 1.0f - 1.0e-6f) ? 1.0f : released;
        g = falling ? target : (holding ? g : released);
        countdown = renewed ? releaseHoldSamples : std::max (countdown - 1, 0);
        unity = required[i] < 1.0f ? 0 : std::min (unity + 1, pipelineLength);
        gainOfSample[i] = g;
        lowest = std::min (lowest, g);
    }
    gain = g;
    holdCountdown = countdown;
    unityRun = unity;
    return lowest;
}

float RTTruePeakLimiter::runChunk (const float* const* input, float* const* output, int channels, int numSamples,
                                   bool limit) noexcept
{
    auto lowest = 1.0f;
    std::fill (peaks.begin(), peaks.begin() + numSamples, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
        detector.raisePeaks (ch, input[ch], peaks.data(), numSamples, ceiling);

    // The gain each sample's peak requires, then the gain that follows them.
    float* required = gains.data();
    if (requiredGains (peaks.data(), required, numSamples, ceiling) == 1.0f && unityRun >= pipelineLength && gain == 1.0f)
    {
        // The hold and the ramp hold only unity and nothing new needs less:
        // pushing these changes nothing.
        std::fill (gains.begin(), gains.begin() + numSamples, 1.0f);
    }
    else
    {
        float* ramped = rampedScratch.data();
        pushRequired (required, ramped, numSamples);
        lowest = followRamp (required, ramped, gains.data(), numSamples);
        if (! limit)
            std::fill (gains.begin(), gains.begin() + numSamples, 1.0f);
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
    return lowest;
}
