#include "effects/butterworth/ButterDesigner.h"

#include <algorithm>
#include <cmath>

namespace Filter::Butter
{
namespace
{
constexpr double pi = 3.141592653589793;

// Band edges are kept 1e-8 rad/sample inside (0, pi) so the band transforms stay finite.
constexpr double minimumEdge = 1e-8;
constexpr double maximumEdge = 3.141592643589793; // pi - 1e-8

struct ComplexPair
{
    Complex first, second;
};

// 1 + c1 z^-1 + c2 z^-2, the product (1 - r1 z^-1)(1 - r2 z^-1) of a pair of
// roots that are either complex conjugates or both real.
struct Quadratic
{
    double c1, c2;
};

Quadratic quadraticFromRoots (Complex r1, Complex r2) noexcept
{
    if (r1.imag() != 0.0)
        return { -2.0 * r1.real(), std::norm (r1) };
    return { -(r1.real() + r2.real()), r1.real() * r2.real() };
}

bool isFinite (const Biquad& q) noexcept
{
    return std::isfinite (q.a0) && std::isfinite (q.a1) && std::isfinite (q.a2)
        && std::isfinite (q.b0) && std::isfinite (q.b1) && std::isfinite (q.b2);
}

// Digital band edges (rad/sample) of a band of relative centre fc and width fw (both / sample rate).
struct BandEdges
{
    BandEdges (double fc, double fw) noexcept
    {
        const auto ww = 2.0 * pi * fw;
        lower = 2.0 * pi * fc - ww / 2.0;
        upper = lower + ww;
        lower = std::max (lower, minimumEdge);
        upper = std::min (upper, maximumEdge);
    }

    double lower, upper;
};
} // namespace

Designer::Designer (FilterType filterType, int maximumOrder)
    : type (filterType),
      maxOrder (std::max (0, maximumOrder)),
      analog (std::max (0, maximumOrder)),
      digital (std::max (0, maximumOrder))
{
}

int Designer::maxStagesFor (FilterType filterType, int maximumOrder) noexcept
{
    const auto order = std::max (0, maximumOrder);
    const auto maxPoles = isBandType (filterType) ? order * 2 : order;
    return (maxPoles + 1) / 2;
}

int Designer::limitOrder (double order) const noexcept
{
    // Truncation toward zero; NaN and negative orders design nothing.
    if (! (order >= 1.0))
        return 0;
    return order >= (double) maxOrder ? maxOrder : (int) order;
}

int Designer::design (const DesignValues& values, Biquad* sections) noexcept
{
    const auto order = limitOrder (values.order);

    if (usesGain (type))
    {
        if (order != prototypeOrder || values.gainDb != prototypeGainDb)
            makeShelfPrototype (order, values.gainDb);
    }
    else if (order != prototypeOrder)
    {
        makeLowPassPrototype (order);
    }

    const auto fc = values.frequency / values.sampleRate;
    const auto fw = values.width * values.frequency / values.sampleRate;

    switch (type)
    {
        case LowPass:
        case LowShelf: transformLowPass (fc); break;
        case HighPass:
        case HighShelf: transformHighPass (fc); break;
        case BandPass:
        case BandShelf: transformBandPass (fc, fw); break;
        case BandStop: transformBandStop (fc, fw); break;
    }

    if (type == BandShelf)
    {
        // The shelf's far ends are both unity; normalise at the end farther from the band.
        digital.normalW = fc < 0.25 ? pi : 0.0;
        digital.normalGain = 1.0;
    }

    const auto numStages = makeSections (sections);
    normalise (sections, numStages);
    return numStages;
}

void Designer::makeLowPassPrototype (int order) noexcept
{
    analog.clear();
    for (int i = 0; i < order / 2; ++i)
        analog.addConjugatePair (std::polar (1.0, pi / 2.0 + (2 * i + 1) * pi / (2.0 * order)), infinity());
    if (order % 2 == 1)
        analog.addSinglePole (-1.0, infinity());

    analog.normalW = 0.0;
    analog.normalGain = 1.0;
    prototypeOrder = order;
}

void Designer::makeShelfPrototype (int order, double gainDb) noexcept
{
    // Poles on a circle of radius 1/G, zeros on radius G: gain G^(2n) = the shelf gain at s = 0.
    const auto g = std::pow (std::pow (10.0, gainDb / 20.0), 1.0 / (2.0 * order));

    analog.clear();
    for (int i = 1; i <= order / 2; ++i)
    {
        const auto theta = pi * (0.5 - (2 * i - 1) / (2.0 * order));
        const auto direction = std::polar (1.0, theta);
        analog.addConjugatePair (-(1.0 / g) * direction, -g * direction);
    }
    if (order % 2 == 1)
        analog.addSinglePole (-1.0 / g, -g);

    analog.normalW = pi;
    analog.normalGain = 1.0;
    prototypeOrder = order;
    prototypeGainDb = gainDb;
}

namespace
{
// Maps every pole and zero of the analog layout through `map` (one digital
// point per analog point: low- and high-pass) into the digital layout.
template <typename Map>
void mapEachPoint (const PoleZeroLayout& analog, PoleZeroLayout& digital, Map map) noexcept
{
    digital.clear();
    for (int i = 0; i < analog.getNumPairs(); ++i)
    {
        const auto& pair = analog[i];
        if (pair.isSinglePole())
            digital.addSinglePole (map (pair.pole1), map (pair.zero1));
        else
            digital.addConjugatePair (map (pair.pole1), map (pair.zero1));
    }
}
} // namespace

void Designer::transformLowPass (double fc) noexcept
{
    const auto k = std::tan (pi * fc);
    const auto map = [k] (Complex s) { return isInfinity (s) ? Complex (-1.0) : (1.0 + k * s) / (1.0 - k * s); };

    mapEachPoint (analog, digital, map);

    digital.normalW = analog.normalW;
    digital.normalGain = analog.normalGain;
}

void Designer::transformHighPass (double fc) noexcept
{
    const auto k = 1.0 / std::tan (pi * fc);
    const auto map = [k] (Complex s) { return isInfinity (s) ? Complex (1.0) : -(1.0 + k * s) / (1.0 - k * s); };

    mapEachPoint (analog, digital, map);

    digital.normalW = pi - analog.normalW;
    digital.normalGain = analog.normalGain;
}

void Designer::transformBandPass (double fc, double fw) noexcept
{
    const BandEdges edges (fc, fw);
    const auto a = std::cos ((edges.upper + edges.lower) / 2.0) / std::cos ((edges.upper - edges.lower) / 2.0);
    const auto b = 1.0 / std::tan ((edges.upper - edges.lower) / 2.0);
    const auto abx2 = 2.0 * a * b;
    const auto k = b * b * (a * a - 1.0);

    // Each analog point becomes two digital points, one on each side of the centre.
    const auto map = [=] (Complex s) -> ComplexPair {
        if (isInfinity (s))
            return { Complex (-1.0), Complex (1.0) };
        const auto t = (1.0 + s) / (1.0 - s);
        const auto v = std::sqrt (((4.0 * (k + 1.0)) * t + 8.0 * (k - 1.0)) * t + 4.0 * (k + 1.0));
        const auto d = 2.0 * (b - 1.0) * t + 2.0 * (1.0 + b);
        return { (abx2 * t + abx2 - v) / d, (abx2 * t + abx2 + v) / d };
    };

    digital.clear();
    for (int i = 0; i < analog.getNumPairs(); ++i)
    {
        const auto& pair = analog[i];
        const auto poles = map (pair.pole1);
        const auto zeros = map (pair.zero1);
        if (pair.isSinglePole())
        {
            digital.addPair (poles.first, poles.second, zeros.first, zeros.second);
        }
        else
        {
            digital.addConjugatePair (poles.first, zeros.first);
            digital.addConjugatePair (poles.second, zeros.second);
        }
    }

    const auto wn = analog.normalW;
    digital.normalW = 2.0 * std::atan (std::sqrt (std::tan ((edges.upper + wn) / 2.0) * std::tan ((edges.lower + wn) / 2.0)));
    digital.normalGain = analog.normalGain;
}

void Designer::transformBandStop (double fc, double fw) noexcept
{
    const BandEdges edges (fc, fw);
    const auto a = std::cos ((edges.upper + edges.lower) / 2.0) / std::cos ((edges.upper - edges.lower) / 2.0);
    const auto b = std::tan ((edges.upper - edges.lower) / 2.0);
    const auto a2 = a * a;
    const auto b2 = b * b;

    const auto map = [=] (Complex s) -> ComplexPair {
        const auto t = isInfinity (s) ? Complex (-1.0) : (1.0 + s) / (1.0 - s);
        const auto u = std::sqrt (((4.0 * (b2 + a2 - 1.0)) * t + 8.0 * (b2 - a2 + 1.0)) * t + 4.0 * (a2 + b2 - 1.0));
        const auto d = (b + 1.0) + (b - 1.0) * t;
        return { (u / 2.0 + a - a * t) / d, (-u / 2.0 + a - a * t) / d };
    };

    digital.clear();
    for (int i = 0; i < analog.getNumPairs(); ++i)
    {
        const auto& pair = analog[i];
        const auto poles = map (pair.pole1);
        auto zeros = map (pair.zero1);
        if (zeros.first == zeros.second)
            zeros.second = std::conj (zeros.first);

        if (pair.isSinglePole())
        {
            digital.addPair (poles.first, poles.second, zeros.first, zeros.second);
        }
        else
        {
            digital.addConjugatePair (poles.first, zeros.first);
            digital.addConjugatePair (poles.second, zeros.second);
        }
    }

    digital.normalW = fc < 0.25 ? pi : 0.0;
    digital.normalGain = analog.normalGain;
}

int Designer::makeSections (Biquad* sections) const noexcept
{
    const auto numStages = (digital.numPoles + 1) / 2;

    for (int i = 0; i < numStages; ++i)
    {
        const auto& pair = digital[i];
        Biquad q;

        if (pair.isSinglePole())
        {
            // (1 - z z^-1) / (1 - p z^-1): the zero stays where the transform put it, so an
            // odd-order high-pass keeps its polarity and odd-order shelves stay minimum phase.
            q.a1 = -pair.pole1.real();
            q.a2 = 0.0;
            q.b0 = 1.0;
            q.b1 = -pair.zero1.real();
            q.b2 = 0.0;
        }
        else
        {
            const auto poles = quadraticFromRoots (pair.pole1, pair.pole2);
            const auto zeros = quadraticFromRoots (pair.zero1, pair.zero2);
            q.a1 = poles.c1;
            q.a2 = poles.c2;
            q.b0 = 1.0;
            q.b1 = zeros.c1;
            q.b2 = zeros.c2;
        }

        // A degenerate design (NaN gain, frequency beyond Nyquist) runs as an identity section.
        sections[i] = isFinite (q) ? q : Biquad {};
    }

    return numStages;
}

void Designer::normalise (Biquad* sections, int numStages) const noexcept
{
    if (numStages == 0)
        return;

    const auto z1 = std::polar (1.0, -digital.normalW); // z^-1 at the normalisation frequency
    const auto z2 = z1 * z1;

    Complex response (1.0);
    for (int i = 0; i < numStages; ++i)
    {
        const auto& q = sections[i];
        response *= (q.b0 + q.b1 * z1 + q.b2 * z2) / (q.a0 + q.a1 * z1 + q.a2 * z2);
    }

    const auto scale = digital.normalGain / std::abs (response);

    if (! std::isfinite (scale))
    {
        // The cascade has no usable gain at its normalisation point: run it as identity.
        for (int i = 0; i < numStages; ++i)
            sections[i] = Biquad {};
        return;
    }

    sections[0].b0 *= scale;
    sections[0].b1 *= scale;
    sections[0].b2 *= scale;
}
} // namespace Filter::Butter
