#include "processor/CeilingCrossfade.h"

#include "processor/FiniteSample.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below this the delayed input tells nothing about the gain (a silent
// sample); the gain of the sample before stands. Far above the smallest
// normal float, so the quotient keeps full precision.
constexpr float smallestDividend = 1.0e-20f;
} // namespace

void CeilingCrossfade::prepare (int channels, int maxBlockSize, int delaySamples, int fadeSamples)
{
    numChannels = std::max (0, channels);
    capacity = std::max (0, maxBlockSize);
    delay = std::max (0, delaySamples);
    fadeLength = std::max (1, fadeSamples);
    // When a fade turns back towards the limited side, the undelayed side
    // takes up the limiter's gain within one look-ahead.
    limitingStep = 1.0f / (float) std::max (1, delay);

    undelayed.assign ((size_t) numChannels * (size_t) capacity, 0.0f);
    history.assign ((size_t) numChannels * (size_t) delay, 0.0f);
    capturedChannels = 0;
    capturedSamples = 0;
    clearHistory();
    jumpTo (false);
}

void CeilingCrossfade::clearHistory() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    historyStart = 0;
}

void CeilingCrossfade::jumpTo (bool limited) noexcept
{
    towardsLimited = limited;
    position = limited ? fadeLength : 0;
    undelayedLimiting = limited ? 1.0f : 0.0f;
    lastGain = 1.0f;
}

void CeilingCrossfade::fadeTo (bool limited, bool gainFromUnity) noexcept
{
    if (limited == towardsLimited)
        return;
    towardsLimited = limited;
    // A limiter that only listened plays its first sample at unity gain, which
    // the undelayed side already has: it can follow the gain from the start.
    if (limited && gainFromUnity)
    {
        undelayedLimiting = 1.0f;
        lastGain = 1.0f;
    }
}

void CeilingCrossfade::capture (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    capturedChannels = std::min ((int) block.getNumChannels(), numChannels);
    capturedSamples = std::min ((int) block.getNumSamples(), capacity);
    for (int ch = 0; ch < capturedChannels; ++ch)
    {
        const float* x = block.getChannelPointer ((size_t) ch);
        float* kept = undelayed.data() + (size_t) ch * (size_t) capacity;
        for (int i = 0; i < capturedSamples; ++i)
            kept[i] = finiteOrZero (x[i]);
    }
}

float CeilingCrossfade::delayedInput (int channel, int i) const noexcept
{
    if (i >= delay)
        return undelayed[(size_t) channel * (size_t) capacity + (size_t) (i - delay)];
    auto index = historyStart + i;
    if (index >= delay)
        index -= delay;
    return history[(size_t) channel * (size_t) delay + (size_t) index];
}

float CeilingCrossfade::limiterGain (const juce::dsp::AudioBlock<float>& limited, int channels, int i) noexcept
{
    float largest = 0.0f, output = 0.0f, input = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto x = delayedInput (ch, i);
        if (std::abs (x) > largest)
        {
            largest = std::abs (x);
            input = x;
            output = limited.getSample (ch, i);
        }
    }
    if (largest > smallestDividend)
        lastGain = std::clamp (output / input, 0.0f, 1.0f);
    return lastGain;
}

void CeilingCrossfade::mix (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = std::min ((int) block.getNumChannels(), capturedChannels);
    const auto numSamples = std::min ((int) block.getNumSamples(), capturedSamples);

    if (position != (towardsLimited ? fadeLength : 0))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = limiterGain (block, channels, i);
            if (towardsLimited)
            {
                position = std::min (position + 1, fadeLength);
                undelayedLimiting = std::min (1.0f, undelayedLimiting + limitingStep);
            }
            else
            {
                position = std::max (position - 1, 0);
            }
            const auto wet = (float) position / (float) fadeLength;
            // Fading out, the undelayed side sheds the limiter's gain no later
            // than it takes over, so it is at full level when the fade ends.
            if (! towardsLimited)
                undelayedLimiting = std::min (undelayedLimiting, wet);

            const auto dry = (1.0f - wet) * (1.0f - (1.0f - gain) * undelayedLimiting);
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto x = undelayed[(size_t) ch * (size_t) capacity + (size_t) i];
                auto* y = block.getChannelPointer ((size_t) ch) + i;
                *y = dry * x + wet * *y;
            }
        }
    }
    remember (channels, numSamples);
}

void CeilingCrossfade::remember (int channels, int numSamples) noexcept
{
    if (delay == 0 || numSamples == 0)
        return;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* kept = undelayed.data() + (size_t) ch * (size_t) capacity;
        float* ring = history.data() + (size_t) ch * (size_t) delay;
        if (numSamples >= delay)
        {
            std::copy (kept + numSamples - delay, kept + numSamples, ring);
            continue;
        }
        auto index = historyStart;
        for (int i = 0; i < numSamples; ++i)
        {
            ring[index] = kept[i];
            index = index + 1 == delay ? 0 : index + 1;
        }
    }
    historyStart = numSamples >= delay ? 0 : (historyStart + numSamples) % delay;
}
