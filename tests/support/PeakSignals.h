#pragma once

#include "TestSignals.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

// Signals whose true peak lies above their sample peak, or far above a
// ceiling, for the true-peak limiting tests. Each fills every channel of a
// buffer of the given length at the given rate.
namespace PeakSignals
{
enum class Kind
{
    Sine997,          // full-scale 997 Hz sine
    QuarterRate45,    // full-scale sine at a quarter of the rate, 45 degrees in: samples at -3 dB, true peak 0 dBTP
    Square,           // full-scale 997 Hz square wave, whose ringing between samples overshoots
    SpeechLike        // voiced syllables with fricative bursts, peaking at +3 dBFS
};

inline std::string name (Kind kind)
{
    switch (kind)
    {
        case Kind::Sine997: return "sine 997 Hz";
        case Kind::QuarterRate45: return "sine at fs/4, 45 degrees";
        case Kind::Square: return "square 997 Hz";
        case Kind::SpeechLike: return "speech-like";
    }
    return {};
}

// Syllables four times a second on a gliding 110-190 Hz voice with falling
// harmonics, and a noise burst between them, scaled to peak at `peak`.
inline std::vector<double> speechLike (int samples, double rate, double peak)
{
    std::vector<double> x ((size_t) samples);
    std::mt19937 random (7);
    std::normal_distribution<double> noise (0.0, 1.0);
    double phase = 0.0;
    for (int i = 0; i < samples; ++i)
    {
        const auto t = i / rate;
        const auto pitch = 150.0 + 40.0 * std::sin (TestSignals::twoPi * 0.7 * t);
        phase += TestSignals::twoPi * pitch / rate;
        double voiced = 0.0;
        for (int h = 1; h <= 30 && h * pitch < rate / 2.0; ++h)
            voiced += std::sin (h * phase + h * h) / h;
        const auto syllable = std::pow (std::sin (juce::MathConstants<double>::pi * std::fmod (t * 4.0, 1.0)), 2.0);
        const auto burst = std::fmod (t * 4.0, 1.0) > 0.85 ? 0.3 * noise (random) : 0.0;
        x[(size_t) i] = syllable * voiced + burst;
    }
    double largest = 0.0;
    for (auto v : x)
        largest = std::max (largest, std::abs (v));
    for (auto& v : x)
        v *= peak / largest;
    return x;
}

inline juce::AudioBuffer<float> make (Kind kind, int channels, int samples, double rate)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    std::vector<double> x ((size_t) samples);
    switch (kind)
    {
        case Kind::Sine997:
            for (int i = 0; i < samples; ++i)
                x[(size_t) i] = TestSignals::sineAt (997.0, rate, i);
            break;
        case Kind::QuarterRate45:
            for (int i = 0; i < samples; ++i)
                x[(size_t) i] = std::sin (juce::MathConstants<double>::halfPi * i + juce::MathConstants<double>::pi / 4.0);
            break;
        case Kind::Square:
            for (int i = 0; i < samples; ++i)
                x[(size_t) i] = TestSignals::sineAt (997.0, rate, i) >= 0.0 ? 1.0 : -1.0;
            break;
        case Kind::SpeechLike:
            x = speechLike (samples, rate, std::pow (10.0, 3.0 / 20.0));
            break;
    }
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, (float) x[(size_t) i]);
    return buffer;
}

inline const std::vector<Kind>& all()
{
    static const std::vector<Kind> kinds { Kind::Sine997, Kind::QuarterRate45, Kind::Square, Kind::SpeechLike };
    return kinds;
}
} // namespace PeakSignals
