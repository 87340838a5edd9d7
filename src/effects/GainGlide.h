#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// A gain in dB that glides towards a target at a bounded speed and is applied
// without steps: the gain is worked out in dB every 32 samples at most and
// interpolated linearly, sample by sample, in between. While held, it stays
// where it is whatever the target.
//
// Threads: prepare while no audio runs; the rest on the audio thread.
class GainGlide
{
public:
    static constexpr int stride = 32;

    void prepare (double sampleRate, double maxDbPerSecond) noexcept;
    // Back to `db` at once, no hold.
    void reset (double db = 0.0) noexcept;

    void setTarget (double db) noexcept { target = db; }
    // Applied instead of apply() when the gain is switched off: heads for 0 dB
    // without hold, fast enough to get there within `seconds` of the first
    // call (never slower than the prepared speed). Returns whether it is there.
    bool leave (const juce::dsp::AudioBlock<float>& block, double seconds) noexcept;
    // Switched on again while leaving: on from the gain it reached, at the prepared speed.
    void stopLeaving() noexcept;
    void resume() noexcept { maxStepPerSample = preparedStepPerSample; }
    // A speed for the moves from now on (at least the prepared one); resume() goes back.
    void setSpeed (double maxDbPerSecond) noexcept { maxStepPerSample = std::max (preparedStepPerSample, maxDbPerSecond / sampleRate); }
    void hold (bool shouldHold) noexcept { held = shouldHold; }
    double getDb() const noexcept { return current; }

    // Multiplies samples [start, start + numSamples) of every channel by the gliding gain.
    void apply (const juce::dsp::AudioBlock<float>& block, int start, int numSamples) noexcept;

private:
    double sampleRate = 48000.0;
    double preparedStepPerSample = 0.0;
    double maxStepPerSample = 0.0;
    double target = 0.0;
    double current = 0.0;
    bool leaving = false;
    float linear = 1.0f;
    bool held = false;
};
