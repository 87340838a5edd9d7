#include "effects/TruePeakDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
// Kaiser window shape: about 80 dB of stop-band rejection.
constexpr double kaiserBeta = 8.0;
// The sinc's cutoff, as a fraction of the original Nyquist frequency: a little
// above it, so that content close to Nyquist (sibilance at 44.1 kHz) reads a
// little high rather than low; the quarter-sample phases stay within +0.5 dB
// to 0.48 of the rate, and the half-sample phase within 0.25 dB to 0.45.
constexpr double cutoff = 1.03;

double sinc (double t)
{
    if (t == 0.0)
        return 1.0;
    const auto x = 3.14159265358979323846 * t;
    return std::sin (x) / x;
}

double kaiser (double t, double halfWidth)
{
    const auto r = t / halfWidth;
    if (std::abs (r) >= 1.0)
        return 0.0;
    return std::cyl_bessel_i (0.0, kaiserBeta * std::sqrt (1.0 - r * r)) / std::cyl_bessel_i (0.0, kaiserBeta);
}
} // namespace

TruePeakDetector::TruePeakDetector()
{
    // Phase p estimates the signal p/4 of a sample after the sample that lies
    // delaySamples before the newest; tap j of the history (oldest first) lies
    // at distance j - (tapsPerPhase - 1 - delaySamples) - p/4 from that point.
    constexpr double halfWidth = tapsPerPhase / 2.0;
    for (int p = 1; p < oversampling; ++p)
    {
        double sum = 0.0;
        double taps[tapsPerPhase];
        for (int j = 0; j < tapsPerPhase; ++j)
        {
            const auto t = (double) (j - (tapsPerPhase - 1 - delaySamples)) - (double) p / oversampling;
            taps[j] = sinc (cutoff * t) * kaiser (t, halfWidth);
            sum += taps[j];
        }
        // Unity gain at DC, so a constant signal reads its own value.
        for (int j = 0; j < tapsPerPhase; ++j)
            coefficients[p - 1][j] = (float) (taps[j] / sum);
    }
}

void TruePeakDetector::prepare (int channels)
{
    numChannels = std::max (0, channels);
    history.assign ((size_t) numChannels * 2 * tapsPerPhase, 0.0f);
    positions.assign ((size_t) numChannels, 0);
}

void TruePeakDetector::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    std::fill (positions.begin(), positions.end(), 0);
}

void TruePeakDetector::raisePeaks (int channel, const float* input, float* peaks, int numSamples) noexcept
{
    float* twice = history.data() + (size_t) channel * 2 * tapsPerPhase;
    int position = positions[(size_t) channel];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = std::isfinite (input[i]) ? input[i] : 0.0f;
        twice[position] = x;
        twice[position + tapsPerPhase] = x;
        position = position + 1 == tapsPerPhase ? 0 : position + 1;

        // The newest tapsPerPhase samples, oldest first.
        const float* window = twice + position;
        float peak = std::abs (window[tapsPerPhase - 1 - delaySamples]);
        for (int p = 0; p < oversampling - 1; ++p)
        {
            float y = 0.0f;
            for (int j = 0; j < tapsPerPhase; ++j)
                y += coefficients[p][j] * window[j];
            peak = std::max (peak, std::abs (y));
        }
        peaks[i] = std::max (peaks[i], peak);
    }

    positions[(size_t) channel] = position;
}

void TruePeakDetector::remember (int channel, const float* input, int numSamples) noexcept
{
    float* twice = history.data() + (size_t) channel * 2 * tapsPerPhase;
    int position = positions[(size_t) channel];
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = std::isfinite (input[i]) ? input[i] : 0.0f;
        twice[position] = x;
        twice[position + tapsPerPhase] = x;
        position = position + 1 == tapsPerPhase ? 0 : position + 1;
    }
    positions[(size_t) channel] = position;
}
