/*
 * Measures a processor's magnitude response with one exponential sine sweep. The stereo output,
 * sweep plus silent tail, is transformed at a power-of-two size large enough to hold all of it,
 * and divided bin by bin by the sweep's own spectrum. The result is a power gain averaged over the
 * two channels. Each requested frequency reads either the nearest bin, reporting that bin's
 * frequency, or a power average over a band of bins around it.
 */
#include "SweepResponse.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// sin(2π f1 L (e^(t/L) − 1)), L = T / ln(f2/f1): the instantaneous frequency
// rises from f1 to f2 exponentially. Short raised-cosine fades at both ends.
std::vector<float> exponentialSweep (const SweepOptions& options, double rate)
{
    const auto length = (int) std::lround (options.seconds * rate);
    // L in the formula above; with the defaults 8 / ln(2200) ≈ 1.04 s.
    const auto rise = options.seconds / std::log (options.endHz / options.startHz);
    const auto amplitude = std::pow (10.0, options.levelDbfs / 20.0);
    // 5 ms fades, but never more than a quarter of the sweep, so the two fades cannot overlap.
    const auto fade = juce::jmin (length / 4, (int) std::lround (0.005 * rate));
    std::vector<float> sweep ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        auto gain = amplitude;
        if (i < fade)
            gain *= 0.5 - 0.5 * std::cos (pi * i / fade);
        else if (i >= length - fade)
            gain *= 0.5 - 0.5 * std::cos (pi * (length - 1 - i) / fade);
        sweep[(size_t) i] = (float) (gain * std::sin (2.0 * pi * options.startHz * rise * (std::exp (t / rise) - 1.0)));
    }
    return sweep;
}

// Spectrum of `signal` zero-padded to 2^order points: bins 0 .. N/2.
std::vector<std::complex<double>> spectrum (const float* signal, int length, int order)
{
    juce::dsp::FFT fft (order);
    const auto size = fft.getSize();
    // The real-only transform works in place on a buffer of twice the transform size, zero-filled
    // so the signal is padded.
    std::vector<float> work ((size_t) (2 * size), 0.0f);
    std::copy (signal, signal + juce::jmin (length, size), work.begin());
    fft.performRealOnlyForwardTransform (work.data(), true);
    std::vector<std::complex<double>> bins ((size_t) (size / 2 + 1));
    for (size_t k = 0; k < bins.size(); ++k)
        bins[k] = { work[2 * k], work[2 * k + 1] };
    return bins;
}
} // namespace

std::vector<double> logFrequencies (double lowHz, double highHz, int perOctave)
{
    std::vector<double> frequencies;
    // The tiny offset stops a span of exactly whole steps from rounding up to one extra. For 20 Hz
    // to 20 kHz at 3 per octave, 29.9 rounds up to 30, giving 31 points with the last clamped to
    // 20 kHz.
    const auto steps = (int) std::ceil (std::log2 (highHz / lowHz) * perOctave - 1e-9);
    for (int i = 0; i <= steps; ++i)
        frequencies.push_back (juce::jmin (highHz, lowHz * std::pow (2.0, (double) i / perOctave)));
    return frequencies;
}

std::vector<ResponsePoint> measureSweepResponse (const Settings& settings, const std::vector<double>& frequencies,
                                                 const SweepOptions& options)
{
    MeasuredProcessor measured (settings);
    const auto rate = measured.rate();
    const auto sweep = exponentialSweep (options, rate);
    const auto total = (int) sweep.size() + (int) std::lround (options.tailSeconds * rate);

    juce::AudioBuffer<float> audio (2, total);
    audio.clear();
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, sweep.data(), (int) sweep.size());
    measured.process (audio);

    // The whole output fits in the transform, so output / input is the
    // response of the linear part exactly (circular wrap-around is empty).
    const auto order = (int) std::ceil (std::log2 ((double) total));
    const auto input = spectrum (sweep.data(), (int) sweep.size(), order);
    const auto left = spectrum (audio.getReadPointer (0), total, order);
    const auto right = spectrum (audio.getReadPointer (1), total, order);
    // Bin spacing in Hz at that transform size.
    const auto binHz = rate / std::pow (2.0, order);

    const auto powerGain = [&] (size_t k) {
        // Mean of the two channels' output power over the sweep's power in the same bin.
        return 0.5 * (std::norm (left[k]) + std::norm (right[k])) / std::norm (input[k]);
    };
    const auto lastBin = input.size() - 1;
    // Rounds to the nearest bin and keeps it between bin 1 and the top bin, so the DC bin is never
    // read.
    const auto binOf = [&] (double hz) { return (size_t) juce::jlimit (1.0, (double) lastBin, std::round (hz / binHz)); };

    std::vector<ResponsePoint> points;
    for (auto f : frequencies)
    {
        double power = 0.0;
        auto at = f;
        if (options.smoothingOctaves > 0.0)
        {
            // Band edges half the smoothing width above and below f; 1/3 octave uses factors of
            // 2^(1/6) ≈ 1.12.
            const auto half = std::pow (2.0, options.smoothingOctaves / 2.0);
            const auto from = binOf (f / half), to = binOf (f * half);
            for (auto k = from; k <= to; ++k)
                power += powerGain (k);
            // Plain mean of the bins' power gains across the band, both ends included.
            power /= (double) (to - from + 1);
        }
        else
        {
            // The bin's own frequency, so that a point is exact where the response is steep.
            const auto k = binOf (f);
            power = powerGain (k);
            at = (double) k * binHz;
        }
        // Power ratio to dB, hence 10 log10.
        points.push_back ({ at, 10.0 * std::log10 (power) });
    }
    return points;
}
