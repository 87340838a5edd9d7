#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <random>

// Syllables four times a second on a gliding voice with harmonics, and a
// fricative burst between them, peaking at `peak`; the same on every channel.
inline void fillSpeech (juce::AudioBuffer<float>& buffer, double rate, float peak)
{
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    double phase = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        phase += juce::MathConstants<double>::twoPi * (150.0 + 40.0 * std::sin (4.4 * t)) / rate;
        double voiced = 0.0;
        for (int h = 1; h <= 12; ++h)
            voiced += std::sin (h * phase + h) / h;
        const auto within = std::fmod (t * 4.0, 1.0);
        const auto syllable = std::pow (std::sin (juce::MathConstants<double>::pi * within), 2.0);
        const auto x = 0.4 * syllable * voiced + (within > 0.85 ? noise (random) : 0.0f);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, (float) x);
    }
    buffer.applyGain (peak / std::max (1.0e-9f, buffer.getMagnitude (0, buffer.getNumSamples())));
}
