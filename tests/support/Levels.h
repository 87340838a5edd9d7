#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Level measurements for the DSP tests, summed in double, and dB conversions.
namespace Levels
{
// True when every sample of every channel from `first` on is finite.
template <typename Sample>
bool allFinite (const juce::AudioBuffer<Sample>& buffer, int first = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = first; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// An amplitude ratio in dB.
inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

// A power (energy) ratio in dB.
inline double powerToDb (double power) { return 10.0 * std::log10 (power); }

// Sum of the squares of samples [first, end) of one channel, in double.
inline double energy (const juce::AudioBuffer<float>& buffer, int channel, int first, int end)
{
    double sum = 0.0;
    for (int i = first; i < end; ++i)
    {
        const auto x = (double) buffer.getSample (channel, i);
        sum += x * x;
    }
    return sum;
}

// Mean square of samples [first, end) of one channel.
inline double meanSquare (const juce::AudioBuffer<float>& buffer, int channel, int first, int end)
{
    return energy (buffer, channel, first, end) / (double) (end - first);
}

// Peak level in dB of `length` samples of one channel from `first`.
inline double peakDb (const juce::AudioBuffer<float>& buffer, int channel, int first, int length)
{
    return toDb (buffer.getMagnitude (channel, first, length));
}
} // namespace Levels
