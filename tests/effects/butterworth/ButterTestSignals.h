#pragma once

#include "effects/butterworth/ButterTypes.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <vector>

// Independent references and measurements for the Butterworth tests.
namespace ButterTest
{
using Filter::Butter::FilterType;

constexpr double pi = 3.141592653589793;

// Textbook magnitude (linear) of a digital Butterworth design made by the
// bilinear transform with prewarping: the prototype |H(j W)|^2 = 1 / (1 + W^2n)
// (shelf: A (A + W^2n) / (1 + A W^2n), A the linear shelf gain), evaluated
// at the prototype frequency that the type's frequency mapping assigns to
// `probe`. Band edges are centre -+ width x centre / 2.
inline double analyticMagnitude (FilterType type, int order, double frequency, double sampleRate,
                                 double width, double gainDb, double probe)
{
    const auto warped = [&] (double hz) { return std::tan (pi * hz / sampleRate); }; // tan(w/2)
    const auto w = warped (probe);
    const auto wc = warped (frequency);

    const auto bandwidth = 2.0 * pi * width * frequency / sampleRate; // rad/sample
    const auto lower = std::max (2.0 * pi * frequency / sampleRate - bandwidth / 2.0, 1e-8);
    const auto upper = std::min (2.0 * pi * frequency / sampleRate + bandwidth / 2.0, pi - 1e-8);
    const auto wl = std::tan (lower / 2.0), wu = std::tan (upper / 2.0);
    const auto bandMapped = std::abs ((w * w - wl * wu) / ((wu - wl) * w)); // band-pass prototype frequency

    const auto butterworth = [order] (double x) { return 1.0 / std::sqrt (1.0 + std::pow (x, 2.0 * order)); };
    const auto shelf = [order, gainDb] (double x) {
        const auto a = std::pow (10.0, gainDb / 20.0);
        const auto p = std::pow (x, 2.0 * order);
        return std::isinf (p) ? 1.0 : std::sqrt (a * (a + p) / (1.0 + a * p));
    };

    switch (type)
    {
        case Filter::Butter::LowPass: return butterworth (w / wc);
        case Filter::Butter::HighPass: return butterworth (wc / w);
        case Filter::Butter::BandPass: return butterworth (bandMapped);
        case Filter::Butter::BandStop: return butterworth (1.0 / bandMapped);
        case Filter::Butter::LowShelf: return shelf (w / wc);
        case Filter::Butter::HighShelf: return shelf (wc / w);
        case Filter::Butter::BandShelf: return shelf (bandMapped);
    }
    return 0.0;
}

inline double toDb (double linear) { return 20.0 * std::log10 (linear); }

// Processes one block in place; blocks come in order.
using BlockProcessor = std::function<void (juce::dsp::AudioBlock<float>&)>;

// Runs cos(2 pi probe n / fs) on every channel through `process` in blocks of
// `blockSize`, waits `settleSeconds`, then fits a cos/sin pair to the next
// `measureSeconds` of channel `channel` by least squares (double precision).
// Returns the in-phase amplitude's sign times the magnitude when the phase is
// 0 or pi (DC, Nyquist), else the magnitude.
inline double measureSteadyGain (const BlockProcessor& process, double sampleRate, double probe,
                                 double settleSeconds, int numChannels = 2, int blockSize = 256,
                                 double measureSeconds = 0.05, int channel = 0)
{
    const auto settle = (int) std::ceil (settleSeconds * sampleRate);
    const auto measure = std::max (64, (int) std::ceil (measureSeconds * sampleRate));
    const auto total = settle + measure;
    const auto omega = 2.0 * pi * probe / sampleRate;

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = std::min (blockSize, total - start);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, (float) std::cos (omega * (start + i)));

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) length);
        process (block);

        for (int i = 0; i < length; ++i)
        {
            const auto n = start + i;
            if (n < settle)
                continue;
            const auto c = std::cos (omega * n), s = std::sin (omega * n);
            const auto y = (double) buffer.getSample (channel, i);
            cc += c * c;
            ss += s * s;
            cs += c * s;
            yc += y * c;
            ys += y * s;
        }
    }

    if (ss < 1e-6 * cc) // DC or Nyquist: the sine column vanishes
        return yc / cc;

    const auto det = cc * ss - cs * cs;
    const auto a = (yc * ss - ys * cs) / det;
    const auto b = (ys * cc - yc * cs) / det;
    return std::sqrt (a * a + b * b);
}

// A vocal-like test signal: a glottal pulse train at 160 Hz with 5 Hz vibrato
// through three formant resonators (700, 1200, 2600 Hz) plus breath noise,
// scaled to the given peak.
inline std::vector<float> vocalLike (double sampleRate, int numSamples, double peak)
{
    std::vector<double> raw ((size_t) numSamples);
    juce::Random random (1);
    double phase = 0.0;
    double state[3][2] = {};

    const auto resonate = [&] (double x, double f, double bandwidth, double* s) {
        const auto r = std::exp (-pi * bandwidth / sampleRate);
        const auto y = x + 2.0 * r * std::cos (2.0 * pi * f / sampleRate) * s[0] - r * r * s[1];
        s[1] = s[0];
        s[0] = y;
        return y * (1.0 - r);
    };

    double largest = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        phase += (160.0 + 8.0 * std::sin (2.0 * pi * 5.0 * i / sampleRate)) / sampleRate;
        phase -= std::floor (phase);
        const auto pulse = phase < 0.4 ? std::pow (std::sin (pi * phase / 0.4), 3.0) : 0.0;
        const auto x = pulse + 0.02 * (random.nextDouble() * 2.0 - 1.0);
        raw[(size_t) i] = resonate (x, 700, 80, state[0]) + 0.6 * resonate (x, 1200, 90, state[1])
                        + 0.4 * resonate (x, 2600, 120, state[2]);
        largest = std::max (largest, std::abs (raw[(size_t) i]));
    }

    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = (float) (peak * raw[(size_t) i] / largest);
    return out;
}
} // namespace ButterTest
