#include "effects/RTTruePeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Around each peak the gain stays flat at its lowest for this many samples to
// either side, so that the interpolated (true) peak of the limited signal sees
// the same gain as the samples it lies between.
constexpr int apronSamples = 4;
// Kept below the ceiling for the detector's finite accuracy: its interpolator
// reads the pass band within a few hundredths of a dB, and only the four
// points between two samples, not the peak that may lie between those.
constexpr float safetyMarginDb = 0.05f;
// After the last gain cut the gain holds, then recovers exponentially: the hold
// bridges the gaps between the crests of a low voice (under 100 Hz), so a held
// tone is not modulated at its own frequency; the release is slow enough not to
// pump on speech and quick enough not to duck the next word.
constexpr double releaseHoldSeconds = 0.01;
constexpr double releaseSeconds = 0.08;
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
    hold.prepare (rampLength + 2 * apronSamples + 1);
    ramp.assign ((size_t) rampLength, 1.0f);

    detector.prepare (numChannels);
    delayLine.assign ((size_t) numChannels * (size_t) latency, 0.0f);

    const auto chunk = (size_t) std::max<juce::uint32> (1, spec.maximumBlockSize);
    peaks.assign (chunk, 0.0f);
    gains.assign (chunk, 1.0f);

    releaseHoldSamples = (int) std::lround (releaseHoldSeconds * rate);
    releaseCoefficient = (float) std::exp (-1.0 / (releaseSeconds * rate));
    reset();
}

void RTTruePeakLimiter::reset()
{
    detector.reset();
    std::fill (delayLine.begin(), delayLine.end(), 0.0f);
    delayPosition = 0;
    resetGain();
    historyCleared = true;
}

void RTTruePeakLimiter::resetGain() noexcept
{
    hold.reset();
    std::fill (ramp.begin(), ramp.end(), 1.0f);
    rampSum = (double) ramp.size();
    rampPosition = 0;
    gain = 1.0f;
    holdCountdown = 0;
    gainReductionDb = 0.0f;
}

void RTTruePeakLimiter::listen (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto channels = (int) std::min (input.getNumChannels(), (size_t) numChannels);
    const auto total = (int) input.getNumSamples();
    if (channels == 0 || total == 0 || latency == 0)
        return;

    historyCleared = false;
    auto position = delayPosition;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = input.getChannelPointer ((size_t) ch);
        detector.remember (ch, x, total);
        float* line = delayLine.data() + (size_t) ch * (size_t) latency;
        position = delayPosition;
        for (int i = 0; i < total; ++i)
        {
            line[position] = std::isfinite (x[i]) ? x[i] : 0.0f;
            position = position + 1 == latency ? 0 : position + 1;
        }
    }
    delayPosition = position;
    resetGain();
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
    const auto ceiling = juce::Decibels::decibelsToGain (ceilingDb.load() - safetyMarginDb);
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
        runChunk (in, out, channels, length, ceiling, limit);
        lowest = std::min (lowest, *std::min_element (gains.begin(), gains.begin() + length));
    }

    gainReductionDb = limit ? std::max (0.0f, -20.0f * std::log10 (std::max (lowest, 1.0e-9f))) : 0.0f;
}

float RTTruePeakLimiter::nextGain (float required) noexcept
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
    const auto ramped = (float) (rampSum / (double) ramp.size());

    if (ramped <= gain)
    {
        gain = ramped;
        holdCountdown = releaseHoldSamples;
    }
    else if (holdCountdown > 0)
    {
        --holdCountdown;
    }
    else
    {
        // Approaches the ramp from below, so the gain never exceeds what the peaks allow.
        gain = ramped + (gain - ramped) * releaseCoefficient;
    }
    return gain;
}

void RTTruePeakLimiter::runChunk (const float* const* input, float* const* output, int channels, int numSamples,
                                  float ceiling, bool limit) noexcept
{
    std::fill (peaks.begin(), peaks.begin() + numSamples, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
        detector.raisePeaks (ch, input[ch], peaks.data(), numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto peak = peaks[(size_t) i];
        // A peak too large to divide by (an overflowing interpolation) asks for silence.
        const auto required = peak <= ceiling ? 1.0f : (std::isfinite (ceiling / peak) ? ceiling / peak : 0.0f);
        const auto g = nextGain (required);
        gains[(size_t) i] = limit ? g : 1.0f;
    }

    // Read the delayed sample before the new one takes its place, so in-place blocks work.
    auto position = delayPosition;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* line = delayLine.data() + (size_t) ch * (size_t) latency;
        const float* x = input[ch];
        float* y = output[ch];
        position = delayPosition;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto delayed = line[position];
            line[position] = std::isfinite (x[i]) ? x[i] : 0.0f;
            y[i] = delayed * gains[(size_t) i];
            position = position + 1 == latency ? 0 : position + 1;
        }
    }
    delayPosition = position;
}
