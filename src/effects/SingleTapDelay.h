#pragma once

#include "effects/MinorPitchShifter.h"
#include "effects/RTPan.h"
#include "effects/butterworth/RTButterworth.h"
#include "fx/FX.h"
#include "util/PublishedPointer.h"

#include <vector>

// Told when a tap's delay changes (on the setter's thread, which may allocate).
class TapDelayListener
{
public:
    virtual ~TapDelayListener() = default;
    virtual void tapDelayChanged() = 0;
};

// One tap of a multi-tap delay: low-passes, optionally detunes, scales, delays
// and pans its input, in that order. Parameters: 0 delay time (time units,
// seconds while the unit is 1), 1 pitch (semitones), 2 gain (linear),
// 3 low-pass cutoff (Hz; <= 0 bypasses the low-pass), 4 pan (-1 .. +1).
//
// Threads: process, processBypassed, reset and clearMemory run on the audio
// thread; prepare while no block runs; setters on any other thread. A new
// delay time builds a new delay line on the setter's thread and publishes it;
// the setter then waits (at most one block) until the audio thread has let go
// of the old line before deleting it. The audio thread never waits.
class SingleTapDelay : public FX
{
public:
    // A tap whose pitch is 0 never runs its pitch shifter, whatever parameter 1 becomes later.
    SingleTapDelay (float time, float pitchSemitones, float linearGain, float cutoffHz, float pan);
    ~SingleTapDelay() override;

    using FX::set;

    // Prepares the embedded stages and builds a cleared delay line for the delay time.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // audio thread: resets the low-pass and the pan and clears the delay line.
    void reset() override;

    // audio thread
    void process (const FXContext& context) override;
    // audio thread: the same processing from input to output (the output holds
    // the input only if no stage writes it first).
    void process (const FXContextNonReplacing& context) override;

    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    int getNumParameters() override { return numParameters; }

    // Any thread but the audio thread (allocates, may wait for the end of a
    // block): stores the time and, once a sample rate is known, replaces the
    // delay line by a cleared one of the new length. A length of 0 samples or
    // less keeps the previous line.
    void setDelayTime (float time);
    // Seconds per delay-time unit (1 unless a tempo sets it); takes effect at the next setDelayTime.
    void setTimeUnit (float secondsPerUnit) noexcept { timeUnit = secondsPerUnit; }
    float getTimeUnit() const noexcept { return timeUnit; }

    // audio thread: forgets the delayed audio (and the pitch shifter's memory when it runs).
    void clearMemory() noexcept;

    float getGain() const noexcept { return gain; }
    float getDelayTime() const noexcept { return delayTime; }
    bool isPitchEnabled() const noexcept { return pitchEnabled; }
    // Delay of the current line in samples (0 before a sample rate is known).
    int getDelaySamples() const noexcept { return delaySamples; }
    // The delay the tap applies: the line's, or none while the delay time is 0 or less.
    int getAppliedDelaySamples() const noexcept { return delayTime > 0.0f ? (int) delaySamples : 0; }

    // For an owner that keeps the delayed audio itself (setup thread, before
    // prepare): the tap then builds lines without memory of their own, so its
    // own process() no longer delays, and tells `listener` of every new delay.
    void delayOutside (TapDelayListener& listener) noexcept { outsideListener = &listener; }

    // audio thread, for such an owner: the tap's stages before its delay (low-pass,
    // pitch shift, gain) on a block of its input, in place.
    void processBeforeDelay (const FXContext& context);
    // audio thread, for such an owner: the stage after the delay (the pan), in place.
    void processAfterDelay (const FXContext& context);

    RTButterLowPass_<false>& getLowPass() noexcept { return lowPass; }
    MinorPitchShifter& getPitchShifter() noexcept { return pitchShifter; }
    // Diagnostics (tests, while no block runs and no setter is replacing it): the
    // delay memory, one channel per prepared channel and one sample per sample
    // of delay (a single unused sample while the delay is 0).
    const juce::AudioBuffer<float>& getDelayBuffer() const noexcept { return memory.peek()->ring; }
    RTPan& getPanner() noexcept { return panner; }

    static constexpr int numParameters = 5;
    // Longest delay a tap builds (s); longer times are shortened to it, so a
    // stray value cannot ask for gigabytes.
    static constexpr float maxDelaySeconds = 30.0f;

private:
    // The delay of a whole number of samples (a tap's delay has no fraction):
    // per channel, a ring of `length` samples holds the last `length` inputs,
    // and a block is exchanged with the ring in contiguous runs. A length of 0
    // passes the audio unchanged.
    struct DelayMemory
    {
        // Without `storesAudio` the line holds no samples and passes audio undelayed.
        DelayMemory (size_t numChannels, int delaySamples, bool storesAudio = true);
        // audio thread
        void clear() noexcept;
        // audio thread: `count` samples of `channel`, scaled by `tapGain` as they
        // enter the ring, delayed from source into destination (which may be the same).
        void delay (const float* source, float* destination, size_t count, size_t channel, float tapGain) noexcept;

        juce::AudioBuffer<float> ring;
        std::vector<int> nextSlot;
        const int length;
        const size_t channels;
    };

    // The low-pass, then the pitch shifter when it runs, in place.
    void processToneStages (const FXContext& context);
    // audio thread: scales by `factor` and delays, from source into destination (which may be the same block).
    void delayBlock (const juce::dsp::AudioBlock<const float>& source, const juce::dsp::AudioBlock<float>& destination,
                     float factor) noexcept;
    // audio thread: whether an embedded stage processes (the nested-stage rule, context not bypassed).
    static bool runsAudio (FX& stage, size_t samples) noexcept;

    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    RTButterLowPass_<false> lowPass;
    RTPan panner;
    MinorPitchShifter pitchShifter;
    PublishedPointer<DelayMemory> memory;
    TapDelayListener* outsideListener = nullptr;
    RelaxedAtomic<float> delayTime;
    RelaxedAtomic<float> gain;
    const bool pitchEnabled;
    RelaxedAtomic<float> timeUnit { 1.0f };
    RelaxedAtomic<int> delaySamples { 0 };
};
