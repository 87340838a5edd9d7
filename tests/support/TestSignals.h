#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <vector>

// Test signals for the DSP tests: sines, impulses and seeded noise. Sines are
// computed in double and rounded to float once, so a test that measures them
// in double sees only the one rounding.
namespace TestSignals
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// sin (2 pi f n / fs) in double precision.
inline double sineAt (double frequency, double sampleRate, double n)
{
    return std::sin (twoPi * frequency * n / sampleRate);
}

// Writes amplitude x sine into every channel; the sine is rounded to float
// before the (float) amplitude is applied. `firstSample` continues the phase
// of an earlier block.
inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude = 1.0f,
                      int firstSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) sineAt (frequency, sampleRate, firstSample + i));
}

// As fillSine, with the amplitude applied in double before the one rounding to float.
inline void fillSinePrecise (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, double amplitude,
                             int firstSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (float) (amplitude * sineAt (frequency, sampleRate, firstSample + i)));
}

// A buffer of `channels` x `samples` holding a sine on every channel.
inline juce::AudioBuffer<float> sineBuffer (int channels, int samples, double frequency, double sampleRate,
                                            float amplitude = 1.0f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    fillSine (buffer, frequency, sampleRate, amplitude);
    return buffer;
}

// One channel of sine samples.
inline std::vector<float> sine (int samples, double frequency, double sampleRate, float amplitude = 1.0f)
{
    std::vector<float> signal ((size_t) samples);
    for (int i = 0; i < samples; ++i)
        signal[(size_t) i] = amplitude * (float) sineAt (frequency, sampleRate, i);
    return signal;
}

// Silence with one sample of `height` at `position` on every channel.
inline juce::AudioBuffer<float> impulse (int channels, int samples, int position = 0, float height = 1.0f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample (ch, position, height);
    return buffer;
}

// Uniform noise in [-amplitude, amplitude): the same samples for the same seed.
inline std::vector<float> noise (std::size_t length, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> x (length);
    for (auto& v : x)
        v = uniform (rng);
    return x;
}

// Fills the buffer channel by channel from a running generator, so successive
// blocks continue one noise sequence.
inline void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& random, float amplitude = 1.0f)
{
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, uniform (random));
}
} // namespace TestSignals
