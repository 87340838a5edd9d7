#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Sample peak and RMS over all channels. Samples that are not finite (NaN,
// infinity) are counted and left out, so one bad sample cannot turn the
// figures of a whole file into infinity; the chain plays them as silence.
struct LevelMeter
{
    // Adds `length` samples of every channel from `start` on.
    void add (const juce::AudioBuffer<float>& buffer, int start, int length)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* samples = buffer.getReadPointer (ch, start);
            for (int i = 0; i < length; ++i)
            {
                const auto x = samples[i];
                if (! std::isfinite (x))
                {
                    ++nonFinite;
                    continue;
                }
                peak = juce::jmax (peak, std::abs (x));
                sumOfSquares += (double) x * x;
                ++finite;
            }
        }
    }
    float rms() const { return finite > 0 ? (float) std::sqrt (sumOfSquares / (double) finite) : 0.0f; }

    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 finite = 0, nonFinite = 0; // samples, all channels
};
