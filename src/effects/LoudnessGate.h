#pragma once

// Decides, one 100 ms block at a time, whether the signal is in a phrase or in
// a pause, so that loudness-following gains hold through pauses, breaths and
// the tails after a phrase instead of chasing them. A block counts when its
// loudness is at least -50 LUFS and no more than 20 LU under the running
// level: the energy average (time constant 5 s) of the blocks that counted.
// While blocks are above the absolute gate but held by the relative one, the
// running level sinks by 0.25 LU per second, so that a source turned down for
// good by more than 20 LU is not held for ever: a signal n LU under the
// running level (room tone louder than -50 LUFS, or the quieter source) is
// held for 4 (n - 20) seconds, 40 s for room tone 30 LU under the voice.
//
// Threads: audio thread only.
class LoudnessGate
{
public:
    static constexpr double absoluteLufs = -50.0;
    static constexpr double relativeLu = 20.0;
    static constexpr double runningSeconds = 5.0;
    static constexpr double sinkLuPerSecond = 0.25;

    void reset() noexcept;
    // One block's K-weighted mean square; returns whether the block counts.
    bool admit (double blockMeanSquare) noexcept;

private:
    double running = 0.0; // mean square; 0: no block has counted yet
};
