/*
 * Holds the seven parameters every compressor stage shares and the math built on them: a soft-knee
 * curve from detected dB to reduction dB, a linear factor from the reduction and the two gains,
 * and one-pole coefficients for attack and release. releaseBlock handles a quiet block. It copies
 * input to output unless they share memory, and decays the envelope over the whole block in one
 * step.
 */
#include "effects/CompressorsCommon.h"

#include <cmath>

namespace Compressors
{
Common::Common (float thresholdDb, float slopeRatio, float attackSeconds, float releaseSeconds, float kneeDb,
                float inputGainDb, float outputGainDb)
    : threshold (thresholdDb), slope (slopeRatio), attack (attackSeconds), release (releaseSeconds), knee (kneeDb),
      inputGain (inputGainDb), outputGain (outputGainDb)
{
}

Common::~Common() = default;

void Common::releaseBlock (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output,
                           float sampleRate)
{
    if (! isSameMemory (input, output))
    {
        // Copies only the channels and samples both blocks have.
        const auto channels = juce::jmin (input.getNumChannels(), output.getNumChannels());
        const auto samples = juce::jmin (input.getNumSamples(), output.getNumSamples());
        for (size_t ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy (output.getChannelPointer (ch), input.getChannelPointer (ch), (int) samples);
    }

    // A zero envelope stays zero, so the pow is skipped.
    if (envelope != 0.0f)
    {
        const auto k = (double) coefficient (release, sampleRate);
        // Multiplying by k^n equals n per-sample steps of envelope * k. With a release of 0.1 s at
        // 48000 Hz, k = exp(-1/4800), and 480 samples give exp(-0.1) ≈ 0.905, so 10 dB falls to
        // about 9.05 dB.
        envelope = (float) ((double) envelope * std::pow (k, (double) input.getNumSamples()));
    }
}

bool Common::isSameMemory (const juce::dsp::AudioBlock<const float>& input,
                           const juce::dsp::AudioBlock<float>& output) noexcept
{
    // Only the first channels' pointers are compared, and an empty block never counts as the same
    // memory.
    return input.getNumChannels() > 0 && output.getNumChannels() > 0
           && input.getChannelPointer (0) == output.getChannelPointer (0);
}

bool Common::setCommonParameter (int index, float value) noexcept
{
    switch (index)
    {
        case thresholdIndex: threshold = value; return true;
        case slopeIndex: slope = value; return true;
        case attackIndex: attack = value; return true;
        case releaseIndex: release = value; return true;
        case kneeIndex: knee = value; return true;
        case inputGainIndex: inputGain = value; return true;
        case outputGainIndex: outputGain = value; return true;
        // False tells the caller the index is not one of the seven.
        default: return false;
    }
}

float Common::getCommonParameter (int index) const noexcept
{
    switch (index)
    {
        case thresholdIndex: return threshold;
        case slopeIndex: return slope;
        case attackIndex: return attack;
        case releaseIndex: return release;
        case kneeIndex: return knee;
        case inputGainIndex: return inputGain;
        case outputGainIndex: return outputGain;
        default: return 0.0f;
    }
}

float Common::gainReduction (float levelDb) const noexcept
{
    // With threshold -20, knee 6 and slope 0.25 (0.75 dB per dB), a level of -30 gives 0. A level
    // of -10 gives 10 * 0.75 = 7.5. A level of -20 gives 3 * 3 * 0.75 / 12 ≈ 0.56. With a knee of
    // 0, the two branches catch every level, so the division is never reached.
    const float kneeWidth = knee;
    const float over = levelDb - threshold;
    const float reductionPerDb = 1.0f - slope;

    if (over <= -kneeWidth / 2.0f)
        return 0.0f;
    if (over >= kneeWidth / 2.0f)
        return over * reductionPerDb;

    // Quadratic knee: meets 0 at -knee/2 and the straight line at +knee/2 with matching slope.
    const double intoKnee = (double) over + (double) kneeWidth / 2.0;
    return (float) (intoKnee * intoKnee * (double) reductionPerDb / (2.0 * (double) kneeWidth));
}

float Common::appliedGain (float reductionDb) const noexcept
{
    // 10^(dB/20) as e^(dB ln10/20): the same gain to float precision at half
    // the cost of pow, which runs once per sample in every compressor.
    constexpr double nepersPerDb = 0.11512925464970228420; // ln 10 / 20
    // With both gains at 0 dB and 6 dB of reduction, this is exp(-6 * 0.1151) ≈ 0.501.
    const double gainDb = (double) inputGain + (double) outputGain - (double) reductionDb;
    return (float) std::exp (gainDb * nepersPerDb);
}

float Common::coefficient (float seconds, float sampleRate) noexcept
{
    // A time of 0.01 s at 48000 Hz gives exp(-1/480) ≈ 0.9979.
    if (seconds > 0.0f && sampleRate > 0.0f)
        return std::exp (-1.0f / (seconds * sampleRate));
    return 0.0f;
}
} // namespace Compressors
