#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// The true peak of a signal as the waveform a converter reconstructs from it:
// 16 points per sample interval, each interpolated in double precision with a
// long linear-phase windowed sinc (128 samples to either side, Kaiser window,
// flat within 0.001 dB to 0.49 of the rate, images below -100 dB from 0.51 on).
// Samples before and after the buffer count as silence, as a player plays the
// file. A reference for tests, independent of any detector in the plug-in: it
// is slow (4096 multiply-adds per sample).
namespace ReferenceTruePeak
{
constexpr int oversampling = 16;
constexpr int halfLength = 128;
constexpr int taps = 2 * halfLength;

// kernel[p][j] weighs sample (n - halfLength + 1 + j) for the point n + p / 16.
inline const std::vector<std::array<double, taps>>& kernel()
{
    static const auto table = [] {
        constexpr double beta = 10.0;
        const auto pi = juce::MathConstants<double>::pi;
        std::vector<std::array<double, taps>> k ((size_t) oversampling);
        for (int p = 0; p < oversampling; ++p)
            for (int j = 0; j < taps; ++j)
            {
                // Distance from the point to the sample, in samples.
                const double t = (double) (j - halfLength + 1) - (double) p / oversampling;
                const double sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
                const double r = t / (double) halfLength;
                const double window = std::abs (r) >= 1.0 ? 0.0
                                    : std::cyl_bessel_i (0.0, beta * std::sqrt (1.0 - r * r)) / std::cyl_bessel_i (0.0, beta);
                k[(size_t) p][(size_t) j] = sinc * window;
            }
        return k;
    }();
    return table;
}

// The largest magnitude of the reconstructed waveform over the intervals that
// start at samples [first, end) of x (n samples; the intervals reach from
// halfLength before the first sample to halfLength after the last), linear.
inline double measure (const float* x, int n, int first, int end)
{
    const auto& k = kernel();
    std::vector<double> padded ((size_t) (n + 2 * taps), 0.0);
    for (int i = 0; i < n; ++i)
        padded[(size_t) (i + taps)] = (double) x[i];

    double peak = 0.0;
    for (int i = std::max (first, -halfLength); i < std::min (end, n + halfLength); ++i)
    {
        // Point i + p/16 needs samples i - halfLength + 1 .. i + halfLength.
        const double* window = padded.data() + (i + taps - halfLength + 1);
        for (int p = 0; p < oversampling; ++p)
        {
            double y = 0.0;
            const auto& h = k[(size_t) p];
            for (int j = 0; j < taps; ++j)
                y += h[(size_t) j] * window[j];
            peak = std::max (peak, std::abs (y));
        }
    }
    return peak;
}

// Over every channel, in dBTP: the intervals from sample `first` to `end`, by
// default the whole waveform, with its ringing into the silence either side.
inline double measureDb (const juce::AudioBuffer<float>& buffer, int first = -halfLength, int end = -1)
{
    const auto n = buffer.getNumSamples();
    const auto last = end < 0 ? n + halfLength : end;
    double peak = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, measure (buffer.getReadPointer (ch), n, first, last));
    return 20.0 * std::log10 (std::max (peak, 1.0e-20));
}
} // namespace ReferenceTruePeak
