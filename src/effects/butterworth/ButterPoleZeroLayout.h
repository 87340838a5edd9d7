#pragma once

#include <cmath>
#include <complex>
#include <limits>
#include <memory>

namespace Filter::Butter
{
using Complex = std::complex<double>;

// Two poles and two zeros. pole2 and zero2 both exactly 0 mark a single real pole and zero.
struct PoleZeroPair
{
    Complex pole1, pole2, zero1, zero2;

    bool isSinglePole() const noexcept { return pole2 == Complex() && zero2 == Complex(); }
};

// Poles and zeros of a design, in pairs, plus the frequency at which the
// finished cascade is normalised. Storage is fixed at construction, so
// filling a layout never allocates.
class PoleZeroLayout
{
public:
    // Room for `capacityPairs` pairs (the filter's maximum order suffices for every type).
    explicit PoleZeroLayout (int capacityPairs);

    // Empties the layout (storage stays).
    void clear() noexcept;

    // Adds p, conj(p) with z, conj(z): two poles.
    void addConjugatePair (Complex pole, Complex zero) noexcept;
    // Adds one real pole and zero: one pole.
    void addSinglePole (Complex pole, Complex zero) noexcept;
    // Adds two poles and two zeros as given.
    void addPair (Complex pole1, Complex pole2, Complex zero1, Complex zero2) noexcept;

    int getNumPairs() const noexcept { return numPairs; }
    const PoleZeroPair& operator[] (int index) const noexcept { return pairs[(size_t) index]; }

    int numPoles = 0;
    int maxPoles = 0;
    double normalW = 0.0;    // angular frequency, 0..pi, where the design is normalised
    double normalGain = 1.0; // linear gain wanted at normalW

private:
    void append (const PoleZeroPair& pair, int poles) noexcept;

    int capacity;
    int numPairs = 0;
    std::unique_ptr<PoleZeroPair[]> pairs;
};

// The analog "zero at infinity".
inline Complex infinity() noexcept { return { std::numeric_limits<double>::infinity(), 0.0 }; }
inline bool isInfinity (Complex c) noexcept { return std::isinf (c.real()); }
} // namespace Filter::Butter
