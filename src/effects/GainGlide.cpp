/*
 * Moves a dB gain towards its target by at most maxStepPerSample dB per sample and applies it
 * smoothly: the linear gain is recomputed once per stride and ramped across it. leave raises that
 * speed on the way to 0 dB; stopLeaving and reset put the prepared speed back.
 */
#include "effects/GainGlide.h"

#include <algorithm>
#include <cmath>

void GainGlide::prepare (double rate, double maxDbPerSecond) noexcept
{
    sampleRate = rate;
    // For example, 48 dB/s at 48 kHz gives 0.001 dB per sample.
    preparedStepPerSample = maxDbPerSecond / rate;
    reset();
}

bool GainGlide::leave (const juce::dsp::AudioBlock<float>& block, double seconds) noexcept
{
    if (! leaving)
    {
        // Set only on the first call: from -12 dB with seconds 0.5 at 48 kHz, 12 / 24000 = 0.0005
        // dB per sample, unless the prepared speed is faster.
        target = 0.0;
        held = false;
        // A hair faster, so rounding in the steps cannot leave the end a stride late.
        maxStepPerSample = std::max (preparedStepPerSample, std::abs (current) * (1.0 + 1.0e-9) / (seconds * sampleRate));
        leaving = true;
    }
    apply (block, 0, (int) block.getNumSamples());
    // An exact test is enough because apply snaps current to 0.0 once it is within one step.
    return current == 0.0;
}

void GainGlide::stopLeaving() noexcept
{
    if (! leaving)
        return;
    leaving = false;
    resume();
}

void GainGlide::reset (double db) noexcept
{
    target = current = db;
    linear = (float) std::pow (10.0, db / 20.0);
    held = false;
    leaving = false;
    maxStepPerSample = preparedStepPerSample;
}

void GainGlide::apply (const juce::dsp::AudioBlock<float>& block, int start, int numSamples) noexcept
{
    const auto channels = block.getNumChannels();
    for (int done = 0; done < numSamples;)
    {
        const auto count = std::min (stride, numSamples - done);
        const auto from = linear;
        if (! held && current != target)
        {
            const auto step = maxStepPerSample * count;
            // Snapped when within reach, so a glide ends exactly on its target.
            current = std::abs (target - current) <= step ? target : current + std::copysign (step, target - current);
            linear = (float) std::pow (10.0, current / 20.0);
        }
        const auto first = (size_t) (start + done);
        // The gain did not change this stride, so one constant multiply is enough, and it is
        // skipped at unity.
        if (linear == from)
        {
            if (from != 1.0f)
                for (size_t ch = 0; ch < channels; ++ch)
                    juce::FloatVectorOperations::multiply (block.getChannelPointer (ch) + first, from, count);
        }
        else
        {
            // The ramp reaches the new gain on the stride's last sample; from 1.0 to 0.5 over 32
            // samples the slope is -0.015625.
            const auto slope = (linear - from) / (float) count;
            for (size_t ch = 0; ch < channels; ++ch)
            {
                auto* x = block.getChannelPointer (ch) + first;
                for (int i = 0; i < count; ++i)
                    x[i] *= from + slope * (float) (i + 1);
            }
        }
        done += count;
    }
}
