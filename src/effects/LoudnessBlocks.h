#pragma once

#include "effects/KWeighting.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// K-weighted loudness in consecutive 100 ms blocks: each block's mean square,
// K-weighted per channel and summed over the channels (weight 1 each, as for
// left and right). Every loudness window is a whole number of these blocks,
// so a sliding window costs a few additions per 100 ms instead of per sample.
// Blocks are counted from the last reset.
//
// Threads: prepare while no audio runs (allocates); the rest on the audio thread.
class LoudnessBlocks
{
public:
    static constexpr double blockSeconds = 0.1;
    // Loudness in LUFS reported for silence, so arithmetic on it stays finite.
    static constexpr double silenceLufs = -200.0;

    void prepare (double sampleRate, int channels);
    void reset() noexcept;

    int getBlockLength() const noexcept { return blockLength; }
    // Samples still missing from the block under way (1..blockLength).
    int samplesLeftInBlock() const noexcept { return blockLength - filled; }

    // Adds `numSamples` samples from `start` of every prepared channel of
    // `block` (channels it lacks count as silent), at most samplesLeftInBlock().
    // Returns whether they completed a block; completedMeanSquare() is then its value.
    bool add (const juce::dsp::AudioBlock<const float>& block, int start, int numSamples) noexcept;
    double completedMeanSquare() const noexcept { return completed; }

    // -0.691 + 10 log10 (mean square), floored at silenceLufs.
    static double lufsOf (double meanSquare) noexcept;
    // The mean square whose loudness is `lufs`.
    static double meanSquareOf (double lufs) noexcept;

private:
    std::vector<KWeighting> filters;
    int blockLength = 1;
    int filled = 0;
    double sum = 0.0;
    double completed = 0.0;
};
