#pragma once

#include "effects/SlidingMinimum.h"
#include "effects/TruePeakDetector.h"
#include "fx/FX.h"

#include <vector>

// A look-ahead limiter that keeps the true peak of its output (the peak of the
// waveform a converter reconstructs, between the samples as well as on them)
// under a ceiling in dBTP. One gain, linked across the channels, follows the
// peaks found by the true-peak detector: the audio is delayed by the
// look-ahead, and the gain has come down to what a peak needs by the time
// that peak leaves the delay, stays there while a crest of the same height
// follows within 10 ms, then recovers over about 80 ms. Below the ceiling the
// audio passes unchanged but for the delay. Parameter 0: the ceiling in dBTP.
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
    static constexpr double lookAheadSeconds = 0.003;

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
    // off), feeds the block into the look-ahead without detecting or limiting,
    // so that a later process() continues the stream with a full look-ahead
    // (the owner crossfades into it); the gain then starts from unity and
    // holds what enters from there on.
    void listen (const juce::dsp::AudioBlock<const float>& input) noexcept;

    // any thread; clamped to [-12, 0] dBTP; NaN leaves the ceiling as it was.
    // A new ceiling also holds the audio already in the look-ahead.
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
    // Kept under the ceiling for the detector's measured worst-case error.
    static constexpr float safetyMarginDb = 0.08f;

private:
    void run (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output, bool limit) noexcept;
    // Returns the chunk's lowest gain.
    float runChunk (const float* const* input, float* const* output, int channels, int numSamples, bool limit) noexcept;
    // Pushes required gains through the hold and the ramp; ramped[i] is the
    // ramp's value after required[i] (`ramped` may be `required`).
    void pushRequired (const float* required, float* ramped, int numSamples) noexcept;
    // The gain of each sample as it follows the ramp down, holds and releases; returns the lowest.
    float followRamp (const float* required, const float* ramped, float* gainOfSample, int numSamples) noexcept;
    float requiredGain (float peak) const noexcept;
    // The ceiling as a linear gain, safety margin included; audio thread.
    float linearCeiling() noexcept;
    void resetGain() noexcept;
    // Measures again the recent samples the gain still depends on, against
    // the present ceiling, and rebuilds the hold and the ramp from them; the
    // gain comes down at once if they need it lower.
    void remeasure (int channels) noexcept;
    // Runs the detector afresh over the recent input: its history then
    // continues the stream, and `remeasured` holds the peaks.
    void measureRecent (int channels) noexcept;

    RelaxedAtomic<float> ceilingDb { -1.0f };
    RelaxedAtomic<float> gainReductionDb { 0.0f };

    TruePeakDetector detector;
    // The smallest required gain over the hold window ...
    SlidingMinimum hold;
    // ... averaged over the ramp, so that the gain glides down to it in time.
    std::vector<float> ramp;
    double rampSum = 0.0, inverseRampLength = 1.0;
    int rampPosition = 0;

    // The recent input, one ring per channel: the look-ahead (the delayed
    // sample is `latency` back) and what remeasure() needs.
    std::vector<float> recent;
    int recentLength = 0;
    int writePosition = 0;
    int latency = 0;
    int numChannels = 0;
    // Pushes that determine the hold and the ramp: remeasure() replays them.
    int pipelineLength = 0;

    // Per-chunk scratch: the peak and the gain of every sample; the peaks of a remeasurement.
    std::vector<float> peaks, gains, rampedScratch, remeasured;

    // The linear ceiling (margin included) the pipeline's gains were made for.
    float ceiling = 1.0f;
    // The last ceiling in dBTP linearCeiling() converted, and its result.
    float convertedCeilingDb = 1.0f, convertedCeiling = 1.0f;
    float gain = 1.0f;
    int holdCountdown = 0;
    int releaseHoldSamples = 0;
    float releaseCoefficient = 0.0f;
    // Pushes in a row that required no reduction: once the pipeline holds only
    // those and the gain is back at unity, nothing needs computing.
    int unityRun = 0;
    bool historyCleared = true;
    // The ring was fed by listen(): the pipeline does not know what it holds.
    bool stale = false;
};
