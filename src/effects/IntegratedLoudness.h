#pragma once

#include "effects/LoudnessBlocks.h"

#include <array>

// Integrated (programme) loudness since the last reset, gated as BS.1770-4:
// over 400 ms blocks that overlap by 75 % (one every 100 ms), a block counts
// when it is at least -70 LUFS (absolute gate) and at least the loudness of
// all such blocks less 10 LU (relative gate).
//
// The blocks are kept as a histogram of 0.1 LU bins from -70 to +30 LUFS,
// each holding its count and the exact sum of its blocks' mean squares, so
// memory and the work per block stay fixed however long the programme runs;
// only the bin the relative gate falls in is judged whole (by its mean).
// Louder blocks go to the top bin.
//
// Threads: audio thread only; never allocates.
class IntegratedLoudness
{
public:
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double relativeGateLu = 10.0;
    static constexpr double binLu = 0.1;
    static constexpr int numBins = 1000;

    void reset() noexcept;
    // One 400 ms block's K-weighted mean square (summed over the channels).
    void addBlock (double meanSquare) noexcept;
    // LUFS of the gated blocks; LoudnessBlocks::silenceLufs while none has passed.
    double getLufs() const noexcept { return integrated; }

private:
    void update() noexcept;

    struct Bin
    {
        long long count = 0;
        double sum = 0.0;
    };
    std::array<Bin, numBins> bins {};
    long long gatedCount = 0;
    double gatedSum = 0.0;
    double integrated = LoudnessBlocks::silenceLufs;
};
