/*
 * Pans with two linear gain ramps, one per channel. setParameter only stores the raw pan. On the
 * audio thread followPan clamps the pan and, when it differs from appliedPan, moves both ramps'
 * targets; applyRamp then multiplies each channel. prepare and reset make the ramps jump to their
 * targets.
 */
#include "effects/RTPan.h"

#include <cmath>

namespace
{
// JUCE's default rate for a processor that has not been prepared yet.
constexpr double unpreparedSampleRate = 44100.0;
} // namespace

RTPan::RTPan()
{
    // Until prepare, the ramps last 0.05 s at 44100 Hz, and both gains start at the centre value
    // of 1.
    leftGain.reset (unpreparedSampleRate, rampSeconds);
    rightGain.reset (unpreparedSampleRate, rampSeconds);
    leftGain.setCurrentAndTargetValue (leftGainFor (0.0f));
    rightGain.setCurrentAndTargetValue (rightGainFor (0.0f));
}

float RTPan::clampedPan (float value) noexcept
{
    return std::isnan (value) ? 0.0f : juce::jlimit (-1.0f, 1.0f, value);
}

float RTPan::leftGainFor (float panPosition) noexcept
{
    const auto p = (clampedPan (panPosition) + 1.0f) / 2.0f;
    // A pan of 0.5 gives p = 0.75, so left is 2 × min (0.5, 0.25) = 0.5 and right is 2 × min (0.5,
    // 0.75) = 1.
    return 2.0f * juce::jmin (0.5f, 1.0f - p);
}

float RTPan::rightGainFor (float panPosition) noexcept
{
    const auto p = (clampedPan (panPosition) + 1.0f) / 2.0f;
    return 2.0f * juce::jmin (0.5f, p);
}

void RTPan::setParameter (int, float value)
{
    pan = value;
}

void RTPan::prepare (const juce::dsp::ProcessSpec& spec)
{
    appliedPan = clampedPan (pan);
    // Without a positive rate the ramps keep their previous length.
    if (spec.sampleRate > 0.0)
    {
        leftGain.reset (spec.sampleRate, rampSeconds);
        rightGain.reset (spec.sampleRate, rampSeconds);
    }
    leftGain.setCurrentAndTargetValue (leftGainFor (appliedPan));
    rightGain.setCurrentAndTargetValue (rightGainFor (appliedPan));
}

void RTPan::reset()
{
    followPan();
    // reset first follows the current pan, then snaps the ramps to those targets.
    leftGain.setCurrentAndTargetValue (leftGain.getTargetValue());
    rightGain.setCurrentAndTargetValue (rightGain.getTargetValue());
}

void RTPan::followPan() noexcept
{
    const auto target = clampedPan (pan);
    // An unchanged pan leaves a running ramp undisturbed.
    if (target == appliedPan)
        return;
    appliedPan = target;
    leftGain.setTargetValue (leftGainFor (target));
    rightGain.setTargetValue (rightGainFor (target));
}

void RTPan::applyGains (const juce::dsp::AudioBlock<float>& stereo, bool contextBypassed) noexcept
{
    followPan();
    // While bypassed the targets still follow the pan, but the ramps are not read and so do not
    // advance.
    if (contextBypassed)
        return;
    applyRamp (stereo.getSingleChannelBlock (0), leftGain);
    applyRamp (stereo.getSingleChannelBlock (1), rightGain);
}

void RTPan::applyRamp (const juce::dsp::AudioBlock<float>& channel, Ramp& ramp) noexcept
{
    // Multiplying by a smoothing value steps it once per sample.
    if (ramp.isSmoothing())
        channel.multiplyBy (ramp);
    else if (const auto settled = ramp.getTargetValue(); settled != 1.0f) // the near side of the balanced rule stays at 1
        channel.multiplyBy (settled);
}

void RTPan::process (const FXContext& context)
{
    const auto& block = context.getOutputBlock();
    if (block.getNumChannels() != 2)
        return;
    applyGains (block, context.isBypassed);
}

void RTPan::process (const FXContextNonReplacing& context)
{
    const auto& in = context.getInputBlock();
    const auto& out = context.getOutputBlock();
    const auto inputChannels = in.getNumChannels();
    if (out.getNumChannels() != 2 || inputChannels == 0 || inputChannels > 2)
    {
        // Nothing to pan (as in place, where such a block passes unchanged):
        // the output still gets the input, never stale memory.
        handleBypass (context, true);
        return;
    }

    const auto samples = juce::jmin (in.getNumSamples(), out.getNumSamples());
    const auto stereo = out.getSubBlock (0, samples);
    for (size_t ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::copy (stereo.getChannelPointer (ch),
                                           in.getChannelPointer (inputChannels == 2 ? ch : 0), (int) samples);
    applyGains (stereo, context.isBypassed);
}
