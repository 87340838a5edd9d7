#include "effects/KWeighting.h"

#include <cmath>

namespace
{
constexpr double designRate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// The published 48 kHz design.
constexpr KWeighting::Biquad publishedShelf { 1.53512485958697, -2.69169618940638, 1.19839281085285,
                                              -1.69065929318241, 0.73248077421585 };
constexpr KWeighting::Biquad publishedHighPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

// A second-order section seen as the bilinear transform, prewarped at its own
// corner, of the analog filter
//     H(s) = (high s^2 + band s / q + low) / (s^2 + s / q + 1),   s in units of the corner,
// where `high`, `band` and `low` are the gains at high frequencies, across the
// corner and at DC. With k = tan (pi f0 / fs) and d = 1 + k/q + k^2 the digital
// coefficients are
//     b0 = (high + band k/q + low k^2) / d    a1 = 2 (k^2 - 1) / d
//     b1 = 2 (low k^2 - high) / d             a2 = (1 - k/q + k^2) / d
//     b2 = (high - band k/q + low k^2) / d
// Going back from the 48 kHz coefficients to (f0, q, high, band, low) and
// forward again at another rate keeps the analog shape, and so the response
// below a few kHz, whatever the rate.
struct Prototype
{
    double cornerOverRate = 0.0; // atan (k) / pi at the design rate: f0 / fs
    double kOverQFactor = 0.0;   // (k/q) / k, that is 1/q
    double high = 1.0, band = 0.0, low = 0.0;
};

Prototype prototypeOf (const KWeighting::Biquad& c) noexcept
{
    // 1 + a1 + a2 = 4 k^2 / d, 1 - a1 + a2 = 4 / d, 1 - a2 = 2 (k/q) / d.
    const auto sumAtDc = 1.0 + c.a1 + c.a2;
    const auto sumAtNyquist = 1.0 - c.a1 + c.a2;
    const auto k = std::sqrt (sumAtDc / sumAtNyquist);
    const auto kOverQ = 2.0 * (1.0 - c.a2) / sumAtNyquist;
    Prototype p;
    p.cornerOverRate = std::atan (k) / pi;
    p.kOverQFactor = kOverQ / k;
    // b0 + b1 + b2 = 4 low k^2 / d, b0 - b1 + b2 = 4 high / d, b0 - b2 = 2 band (k/q) / d.
    p.low = (c.b0 + c.b1 + c.b2) / sumAtDc;
    p.high = (c.b0 - c.b1 + c.b2) / sumAtNyquist;
    p.band = (c.b0 - c.b2) / (1.0 - c.a2);
    return p;
}

KWeighting::Biquad biquadAt (const Prototype& p, double sampleRate) noexcept
{
    const auto corner = p.cornerOverRate * designRate;
    const auto k = std::tan (pi * corner / sampleRate);
    const auto kOverQ = k * p.kOverQFactor;
    const auto kk = k * k;
    const auto d = 1.0 + kOverQ + kk;
    return { (p.high + p.band * kOverQ + p.low * kk) / d, 2.0 * (p.low * kk - p.high) / d,
             (p.high - p.band * kOverQ + p.low * kk) / d, 2.0 * (kk - 1.0) / d, (1.0 - kOverQ + kk) / d };
}
} // namespace

KWeighting::Biquad KWeighting::shelf (double sampleRate) noexcept
{
    return biquadAt (prototypeOf (publishedShelf), sampleRate);
}

KWeighting::Biquad KWeighting::highPass (double sampleRate) noexcept
{
    return biquadAt (prototypeOf (publishedHighPass), sampleRate);
}

void KWeighting::setSampleRate (double sampleRate) noexcept
{
    first.c = shelf (sampleRate);
    second.c = highPass (sampleRate);
    reset();
}

void KWeighting::reset() noexcept
{
    first.s1 = first.s2 = second.s1 = second.s2 = 0.0;
}

double KWeighting::sumOfSquares (const float* input, int numSamples) noexcept
{
    const auto f = first.c;
    const auto g = second.c;
    auto f1 = first.s1, f2 = first.s2, g1 = second.s1, g2 = second.s2;
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = (double) input[i];
        const auto y = f.b0 * x + f1;
        f1 = f.b1 * x - f.a1 * y + f2;
        f2 = f.b2 * x - f.a2 * y;
        const auto z = g.b0 * y + g1;
        g1 = g.b1 * y - g.a1 * z + g2;
        g2 = g.b2 * y - g.a2 * z;
        sum += z * z;
    }
    if (! std::isfinite (sum))
    {
        reset();
        return 0.0;
    }
    first.s1 = f1;
    first.s2 = f2;
    second.s1 = g1;
    second.s2 = g2;
    return sum;
}
