#pragma once

#include "fx/FX.h"

// Places a mono or stereo signal in a stereo pair with the balanced rule: at
// the centre both channels keep unity gain; towards one side the opposite
// channel falls linearly to 0 and the near one is never raised. Gain changes
// ramp linearly over 0.05 s. Every parameter index addresses the pan.
class RTPan : public FX
{
public:
    RTPan();

    using FX::set;

    // Ramps jump to their targets; later changes ramp over floor(0.05 * sample rate) samples.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // Ramps jump to their targets.
    void reset() override;

    // audio thread: needs a 2-channel block; other layouts are left untouched.
    void process (const FXContext& context) override;
    // audio thread: stereo output from a mono (duplicated) or stereo input; other layouts are left untouched.
    void process (const FXContextNonReplacing& context) override;

    // Any thread: stored unclamped, applied clamped to [-1, 1] (a NaN counts as the centre).
    void setParameter (int index, float value) override;
    float getParameter (int) override { return pan; }
    int getNumParameters() override { return 1; }

    // Target channel gains of the balanced rule for a pan position.
    static float leftGainFor (float panPosition) noexcept;
    static float rightGainFor (float panPosition) noexcept;

    static constexpr double rampSeconds = 0.05;

private:
    // audio thread: moves the ramps' targets when the pan changed since the last block.
    void followPan() noexcept;
    void applyGains (const juce::dsp::AudioBlock<float>& stereo, bool contextBypassed) noexcept;
    static float clampedPan (float value) noexcept;
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    // Multiplies one channel by a gain ramp; a settled gain of 1 leaves it untouched.
    static void applyRamp (const juce::dsp::AudioBlock<float>& channel, Ramp& ramp) noexcept;

    // The parameter exactly as last set; written by control threads.
    RelaxedAtomic<float> pan { 0.0f };
    // Pan the ramps currently aim at (audio thread).
    float appliedPan = 0.0f;
    Ramp leftGain, rightGain;
};
