#pragma once

#include "effects/SlidingMinimum.h"
#include "effects/TruePeakDetector.h"
#include "fx/FX.h"

#include <vector>

// A look-ahead limiter that keeps the true peak of its output (the peak of the
// signal between the samples as well as on them) under a ceiling in dBTP. One
// gain, linked across the channels, follows the peaks found by a four-times
// oversampling detector: the audio is delayed by the look-ahead, and the gain
// has come down to what a peak needs by the time that peak leaves the delay,
// then recovers over about 80 ms. Below the ceiling the audio passes unchanged
// but for the delay. Parameter 0: the ceiling in dBTP.
//
// Threads: process, processDelayOnly, processBypassed and reset run on the
// audio thread; prepare only while no block runs; the ceiling may be set and
// the gain reduction read from any thread.
class RTTruePeakLimiter final : public FX
{
public:
    static constexpr float minimumCeilingDb = -12.0f;
    static constexpr float maximumCeilingDb = 0.0f;
    // Look-ahead in seconds: the delay the limiter adds, whatever the sample rate.
    static constexpr double lookAheadSeconds = 0.002;

    RTTruePeakLimiter();

    using FX::set;

    // The owner sets FX::sampleRate first; allocates.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // audio thread, in place; a block with more channels than prepared limits only the prepared ones.
    void process (const FXContext& context) override;
    // audio thread: only the channels and samples both blocks have are written.
    void process (const FXContextNonReplacing& context) override;
    // audio thread: clears the look-ahead and the detector; never allocates.
    void reset() override;
    // audio thread: a block the stage does not run passes undelayed; the history is cleared once.
    void processBypassed (const FXContext& context) override;
    void processBypassed (const FXContextNonReplacing& context) override;
    // audio thread: delays the block by the look-ahead without limiting it, so
    // that a bypassed plug-in stays aligned with the latency it reported; the
    // detector keeps running, so limiting resumes without a jump.
    void processDelayOnly (const FXContext& context);
    // audio thread: while the limiter's output is not played (the ceiling is
    // off), feeds the block into the look-ahead and the detector's history
    // without detecting or limiting, so that a later process() continues the
    // stream with a full look-ahead (the owner crossfades into it); the gain
    // starts again from unity.
    void listen (const juce::dsp::AudioBlock<const float>& input) noexcept;

    // any thread; clamped to [-12, 0] dBTP; NaN leaves the ceiling as it was.
    void setCeilingDb (float dBTP);
    float getCeilingDb() const noexcept { return ceilingDb.load(); }
    // Look-ahead in samples at the prepared rate; 0 before preparation.
    int getLatencySamples() const noexcept { return latency; }
    // Largest gain reduction of the last block, in dB (>= 0); any thread.
    float getGainReductionDb() const noexcept { return gainReductionDb.load(); }

    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    int getNumParameters() override { return 1; }

    // The look-ahead in samples at `rate`.
    static int lookAheadSamples (double rate) noexcept;

private:
    void run (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output, bool limit) noexcept;
    void runChunk (const float* const* input, float* const* output, int channels, int numSamples, float ceiling, bool limit) noexcept;
    float nextGain (float required) noexcept;
    void resetGain() noexcept;

    RelaxedAtomic<float> ceilingDb { -1.0f };
    RelaxedAtomic<float> gainReductionDb { 0.0f };

    TruePeakDetector detector;
    // The smallest required gain over the hold window ...
    SlidingMinimum hold;
    // ... averaged over the ramp, so that the gain glides down to it in time.
    std::vector<float> ramp;
    double rampSum = 0.0;
    int rampPosition = 0;

    // The look-ahead: one ring of `latency` samples per channel.
    std::vector<float> delayLine;
    int delayPosition = 0;
    int latency = 0;
    int numChannels = 0;

    // Per-chunk scratch: the peak and the gain of every sample.
    std::vector<float> peaks, gains;

    float gain = 1.0f;
    int holdCountdown = 0;
    int releaseHoldSamples = 0;
    float releaseCoefficient = 0.0f;
    bool historyCleared = true;
};
