#pragma once

#include "effects/LoudnessBlocks.h"

#include <vector>

// Momentary (400 ms) and short-term (3 s) loudness of a signal in LUFS,
// K-weighted, over sliding windows that move in steps of 100 ms: the values
// are those of the windows ending at the last completed 100 ms block. Before
// a window has filled, the missing time counts as silence.
//
// Threads: prepare while no audio runs (allocates); process, reset and the
// getters on the audio thread.
class LoudnessMeter
{
public:
    static constexpr int momentaryBlocks = 4;
    static constexpr int shortTermBlocks = 30;

    void prepare (double sampleRate, int channels);
    void reset() noexcept;
    void process (const juce::dsp::AudioBlock<const float>& block) noexcept;

    double getMomentaryLufs() const noexcept { return momentary; }
    double getShortTermLufs() const noexcept { return shortTerm; }
    // 100 ms blocks completed since the last reset.
    long long getBlocksCompleted() const noexcept { return completedBlocks; }
    // Samples still missing from the 100 ms block under way: a block this
    // long ends exactly at the next step.
    int samplesLeftInBlock() const noexcept { return blocks.samplesLeftInBlock(); }
    // The momentary window's K-weighted mean square (what getMomentaryLufs reads).
    double getMomentaryMeanSquare() const noexcept { return momentaryMeanSquare; }

private:
    void blockCompleted (double meanSquare) noexcept;

    LoudnessBlocks blocks;
    // The last shortTermBlocks block mean squares, newest at `newest`.
    double history[shortTermBlocks] = {};
    int newest = 0;
    long long completedBlocks = 0;
    double momentaryMeanSquare = 0.0;
    double momentary = LoudnessBlocks::silenceLufs;
    double shortTerm = LoudnessBlocks::silenceLufs;
};
