/*
 * Feeds each channel through its own K-weighting filter and sums the squared output across
 * channels. Once blockLength samples are in, it publishes the block's mean square. lufsOf and
 * meanSquareOf convert between mean square and LUFS.
 */
#include "effects/LoudnessBlocks.h"

#include <algorithm>
#include <cmath>

void LoudnessBlocks::prepare (double sampleRate, int channels)
{
    // Keeps at least one filter, even for zero channels.
    filters.assign ((size_t) std::max (channels, 1), KWeighting {});
    for (auto& filter : filters)
        filter.setSampleRate (sampleRate);
    // 4410 samples at 44.1 kHz.
    blockLength = std::max (1, (int) std::lround (sampleRate * blockSeconds));
    reset();
}

void LoudnessBlocks::reset() noexcept
{
    for (auto& filter : filters)
        filter.reset();
    filled = 0;
    sum = 0.0;
    completed = 0.0;
}

bool LoudnessBlocks::add (const juce::dsp::AudioBlock<const float>& block, int start, int numSamples) noexcept
{
    // Never runs past the block's end; the caller sends the rest in another call.
    numSamples = std::min (numSamples, samplesLeftInBlock());
    const auto channels = std::min (filters.size(), block.getNumChannels());
    for (size_t ch = 0; ch < channels; ++ch)
        sum += filters[ch].sumOfSquares (block.getChannelPointer (ch) + start, numSamples);
    filled += numSamples;
    if (filled < blockLength)
        return false;
    // Divided by samples only, so the channels' energies add.
    completed = sum / blockLength;
    sum = 0.0;
    filled = 0;
    return true;
}

double LoudnessBlocks::lufsOf (double meanSquare) noexcept
{
    if (! (meanSquare > 0.0))
        return silenceLufs;
    return std::max (silenceLufs, -0.691 + 10.0 * std::log10 (meanSquare));
}

double LoudnessBlocks::meanSquareOf (double lufs) noexcept
{
    return std::pow (10.0, (lufs + 0.691) / 10.0);
}
