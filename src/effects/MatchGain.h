#pragma once

#include "effects/GainGlide.h"
#include "effects/LoudnessBlocks.h"
#include "effects/LoudnessGate.h"
#include "util/RelaxedAtomic.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// A gain after a processing chain that keeps the loudness of what leaves it
// equal to the loudness of what entered, so that settings, presets and bypass
// compare at equal loudness. Both sides are K-weighted and measured in 100 ms
// blocks; the gain is the loudness ratio of input to output over the last
// 3 s of phrases (blocks the gate holds, pauses and tails, count on neither
// side and hold the gain). When the last 400 ms disagree with those 3 s by
// more than 3 LU the chain has changed (a preset step, a switch), and the
// measurement starts again from the last 200 ms instead of waiting for the
// old blocks to leave. The gain stays within +-24 dB and moves at most 6 dB
// per second: a 15 dB preset step (more than between any two factory presets)
// is matched within 3 s, while no 10 ms moves by more than 0.06 dB. Measuring before the gain (feed-forward)
// means the gain never chases itself; it adds no latency.
//
// Per block: measureInput() with the input before anything changes it, then
// apply() with the chain's output, both with the same number of samples.
//
// Threads: prepare while no audio runs (allocates); reset, measureInput and
// apply on the audio thread (no allocation, lock or wait); getGainDb anywhere.
class MatchGain
{
public:
    static constexpr double rangeDb = 24.0;
    static constexpr double maxDbPerSecond = 6.0;
    static constexpr int windowBlocks = 30;    // 3 s
    static constexpr int recentBlocks = 4;     // 400 ms
    static constexpr int restartBlocks = 2;    // 200 ms
    static constexpr double restartLu = 3.0;

    void prepare (double sampleRate, int maxBlockSize, int channels);
    // Forgets what it measured; the gain starts again from `gainDbNow`
    // (0 dB unless a gain in use should carry over, as through a re-preparation).
    void reset (double gainDbNow = 0.0) noexcept;

    // audio thread: the input to match. `trimDb`: a gain already applied to
    // it that the match should not count (the input's measured loudness is
    // taken that much lower).
    void measureInput (const juce::dsp::AudioBlock<const float>& input, float trimDb = 0.0f) noexcept;
    // audio thread, in place: measures the chain's output and applies the gain
    // to it. `trimDb`: a gain inside the chain that the match keeps (the
    // output then sits that far from the input's loudness); it leaves the
    // measurement, so moving it moves the output at once and the gain not at all.
    void apply (const juce::dsp::AudioBlock<float>& output, float trimDb = 0.0f) noexcept;

    // Seconds a switch off takes to bring the gain back to 0 dB.
    static constexpr double leaveSeconds = 0.1;
    // audio thread, in place, instead of the above when switched off: no
    // measuring; the gain glides to 0 dB within leaveSeconds (no step), and
    // once there the stage starts afresh. Returns whether it is at 0 dB.
    bool leave (const juce::dsp::AudioBlock<float>& output) noexcept;

    // The gain in dB at the end of the last block; any thread.
    float getGainDb() const noexcept { return gainDb.load(); }

private:
    void blockCompleted (double inputMeanSquare, double outputMeanSquare) noexcept;
    double takePendingInput() noexcept;
    double ratioDb (int blocks) const noexcept;

    LoudnessBlocks inputBlocks, outputBlocks;
    // Input blocks measured but not yet met by the output's; a ring.
    std::vector<double> pending;
    int pendingFirst = 0, pendingCount = 0;

    LoudnessGate gate;
    // The counted blocks' mean squares, newest at `newest`; `counted` of them valid.
    double inputHistory[windowBlocks] = {}, outputHistory[windowBlocks] = {};
    int newest = 0, counted = 0;

    GainGlide glide;
    RelaxedAtomic<float> gainDb { 0.0f };
};
