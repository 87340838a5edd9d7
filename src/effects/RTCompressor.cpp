/*
 * Computes one linked gain from a detector block, either the input itself or a sidechain, and
 * writes the input times that gain to the output. compress picks one of two paths: the per-sample
 * path feeds each sample into a one-pole attack/release envelope, and the block path measures one
 * level per block and moves the envelope towards it with the attack coefficient. Both paths update
 * the envelope inherited from Compressors::Common, replace non-finite input samples before scaling
 * and return the largest reduction. compress publishes that value after making the envelope and
 * the result finite.
 */
#include "effects/RTCompressor.h"
#include "util/MeanChannelRms.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using ConstBlock = juce::dsp::AudioBlock<const float>;
using Block = juce::dsp::AudioBlock<float>;

// Stand-ins for non-finite audio before the gain is applied: a NaN becomes
// silence, an infinity a loud but finite sample the rest of the chain can handle.
constexpr float infinityReplacement = 10.0f;

float finiteOrReplaced (float x) noexcept
{
    if (std::isnan (x))
        return 0.0f;
    if (std::isinf (x))
        return x > 0.0f ? infinityReplacement : -infinityReplacement;
    return x;
}

float toDb (float magnitude) noexcept
{
    // The epsilon keeps silence finite, so toDb (0) is the lowest level any detector reports, and
    // empty blocks use it.
    return 20.0f * std::log10 (magnitude + Compressors::Common::epsilon);
}

// Each square is taken in double and rounded to float before a single-precision
// add; non-finite samples are skipped but still counted.
float rmsLevel (const ConstBlock& block) noexcept
{
    return meanChannelRms<float> (
        block.getNumChannels(), block.getNumSamples(), [&block] (size_t ch) { return block.getChannelPointer (ch); },
        [] (float sum, float x) { return std::isfinite (x) ? sum + (float) ((double) x * (double) x) : sum; });
}

float peakLevel (const ConstBlock& block) noexcept
{
    float peak = 0.0f;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* x = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (std::isfinite (x[i]))
                peak = juce::jmax (peak, std::abs (x[i]));
    }
    return peak;
}

float meanAbsLevel (const ConstBlock& block) noexcept
{
    float sum = 0.0f;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* x = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (std::isfinite (x[i]))
                sum += std::abs (x[i]);
    }
    // The divisor also counts skipped non-finite samples; measureBlockLevelDb returns before
    // calling this on an empty block, so it is never zero.
    return sum / (float) (block.getNumChannels() * block.getNumSamples());
}

void copyCommon (const ConstBlock& input, const Block& output) noexcept
{
    // Only the overlap of the two blocks is copied; extra output channels or samples keep what
    // they held.
    const auto channels = juce::jmin (input.getNumChannels(), output.getNumChannels());
    const auto samples = juce::jmin (input.getNumSamples(), output.getNumSamples());
    for (size_t ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::copy (output.getChannelPointer (ch), input.getChannelPointer (ch), (int) samples);
}
} // namespace

RTCompressor::RTCompressor (float threshold_, float slope_, float attack_, float release_, float knee_,
                            float inputGain_, float outputGain_, DetectorMode detectorMode)
    : Compressors::Common (threshold_, slope_, attack_, release_, knee_, inputGain_, outputGain_), mode (detectorMode)
{
}

// The input block serves both as the detector and as the signal.
void RTCompressor::process (const FXContext& context)
{
    compress (context.getInputBlock(), context.getInputBlock(), context.getOutputBlock());
}

void RTCompressor::process (const FXContextNonReplacing& context)
{
    compress (context.getInputBlock(), context.getInputBlock(), context.getOutputBlock());
}

void RTCompressor::processWithSidechain (const juce::dsp::AudioBlock<float>& sidechain, const FXContext& context)
{
    // The sidechain is only read, so it is viewed as a const block for the detector.
    compress (ConstBlock (sidechain), context.getInputBlock(), context.getOutputBlock());
}

void RTCompressor::processWithSidechain (const juce::dsp::AudioBlock<float>& sidechain,
                                         const FXContextNonReplacing& context)
{
    compress (ConstBlock (sidechain), context.getInputBlock(), context.getOutputBlock());
}

float RTCompressor::measureBlockLevelDb (DetectorMode detectorMode, const ConstBlock& block) noexcept
{
    // An empty block reads as silence instead of reaching meanAbsLevel, which divides by the
    // sample count.
    if (block.getNumChannels() == 0 || block.getNumSamples() == 0)
        return toDb (0.0f);

    switch (detectorMode)
    {
        case DetectorMode::Rms: return toDb (rmsLevel (block));
        case DetectorMode::Peak: return toDb (peakLevel (block));
        case DetectorMode::MeanAbs: return toDb (std::abs (meanAbsLevel (block)));
        // PerSample has no block level, so it reads as silence here.
        case DetectorMode::PerSample: break;
    }
    return toDb (0.0f);
}

// audio thread
void RTCompressor::compress (const ConstBlock& detector, const ConstBlock& input, const Block& output)
{
    if (input.getNumSamples() == 0)
        return;

    const auto largest = mode == DetectorMode::PerSample ? compressPerSample (detector, input, output)
                                                         : compressBlock (detector, input, output);

    // A non-finite parameter (or an overflow) must not freeze the gain forever.
    if (! std::isfinite (envelope))
        envelope = 0.0f;
    // The published value falls back to 0 dB when the path returned a non-finite value.
    blockReductionDb = std::isfinite (largest) ? largest : 0.0f;
}

float RTCompressor::compressPerSample (const ConstBlock& detector, const ConstBlock& input, const Block& output)
{
    // A slope of 1 or more compresses nothing: the input is passed on with only the output gain,
    // and no reduction is reported.
    if (slope >= 1.0f)
    {
        if (! isSameMemory (input, output))
            copyCommon (input, output);
        const float makeUp = outputGain;
        // The output gain is in dB, so 6 dB multiplies the signal by about 2.
        if (makeUp != 0.0f)
            output.multiplyBy ((float) std::pow (10.0, (double) makeUp / 20.0));
        return 0.0f;
    }
    float largest = -std::numeric_limits<float>::infinity();

    const auto ka = coefficient (attack, sampleRate);
    const auto kr = coefficient (release, sampleRate);
    const float inputGainDb = inputGain;
    const auto detectorChannels = detector.getNumChannels();
    const auto channels = juce::jmin (input.getNumChannels(), output.getNumChannels());
    const auto samples = juce::jmin (input.getNumSamples(), output.getNumSamples());

    for (size_t i = 0; i < samples; ++i)
    {
        // Linked detector: the mean of the channels, non-finite samples counted as silence.
        float sum = 0.0f;
        // A detector shorter than the input reads as silence for the remaining samples.
        if (i < detector.getNumSamples())
            for (size_t ch = 0; ch < detectorChannels; ++ch)
                if (const auto x = detector.getChannelPointer (ch)[i]; std::isfinite (x))
                    sum += x;
        // The channels are summed with their sign before the absolute value is taken, so L = 0.5
        // and R = -0.5 measure as 0.
        const float magnitude = detectorChannels > 0 ? std::abs (sum / (float) detectorChannels) : 0.0f;

        const auto level = toDb (magnitude) + inputGainDb;
        const auto reduction = gainReduction (level);
        // A growing reduction uses the attack coefficient and a shrinking one uses the release
        // coefficient.
        const auto k = reduction > envelope ? ka : kr;
        // A coefficient of 0 makes the envelope jump straight to the reduction.
        envelope = k > 0.0f ? k * envelope + (1.0f - k) * reduction : reduction;
        largest = std::max (largest, envelope);

        const auto gain = appliedGain (envelope);
        for (size_t ch = 0; ch < channels; ++ch)
            output.getChannelPointer (ch)[i] = finiteOrReplaced (input.getChannelPointer (ch)[i]) * gain;
    }
    // largest starts at minus infinity, so an output with no samples reports 0 instead.
    return samples > 0 ? largest : 0.0f;
}

float RTCompressor::compressBlock (const ConstBlock& detector, const ConstBlock& input, const Block& output)
{
    // One level covers the whole block and includes the input gain.
    const auto level = measureBlockLevelDb (mode, detector) + inputGain;

    if (level < levelFloorDb)
    {
        // Passed unchanged: no reduction applied while the envelope decays.
        releaseBlock (input, output, sampleRate);
        return 0.0f;
    }

    const auto reduction = gainReduction (level);
    const auto ka = coefficient (attack, sampleRate);
    // The envelope from before the block is kept so the first sample's value can be recomputed for
    // the returned maximum.
    const auto before = envelope;
    const auto channels = juce::jmin (input.getNumChannels(), output.getNumChannels());
    const auto samples = juce::jmin (input.getNumSamples(), output.getNumSamples());

    for (size_t i = 0; i < samples; ++i)
    {
        // Every sample uses the attack coefficient towards the same reduction, whether the
        // envelope rises or falls.
        envelope = ka > 0.0f ? ka * envelope + (1.0f - ka) * reduction : reduction;
        const auto gain = appliedGain (envelope);
        for (size_t ch = 0; ch < channels; ++ch)
            output.getChannelPointer (ch)[i] = finiteOrReplaced (input.getChannelPointer (ch)[i]) * gain;
    }
    // Within a block the envelope moves one way, towards one target: its
    // largest value is at one end.
    return samples > 0 ? std::max (envelope, ka > 0.0f ? ka * before + (1.0f - ka) * reduction : reduction) : 0.0f;
}
