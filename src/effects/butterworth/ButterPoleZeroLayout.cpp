/*
 * Stores the poles and zeros of a design in an array allocated once by the constructor, with room
 * for capacityPairs pairs. clear() only resets the counts, and each add function goes through
 * append, which stores the pair and adds its pole count: two for a pair, one for a single real
 * pole.
 */
#include "effects/butterworth/ButterPoleZeroLayout.h"

#include <cassert>

namespace Filter::Butter
{
PoleZeroLayout::PoleZeroLayout (int capacityPairs)
    : maxPoles (2 * capacityPairs), capacity (capacityPairs), pairs (new PoleZeroPair[(size_t) capacityPairs])
{
}

void PoleZeroLayout::clear() noexcept
{
    numPoles = 0;
    numPairs = 0;
}

void PoleZeroLayout::append (const PoleZeroPair& pair, int poles) noexcept
{
    // The designer never adds more pairs than the maximum order.
    assert (numPairs < capacity);
    // With asserts compiled out, a full layout ignores the extra pair rather than writing past the
    // array.
    if (numPairs >= capacity)
        return;

    pairs[(size_t) numPairs++] = pair;
    numPoles += poles;
}

void PoleZeroLayout::addConjugatePair (Complex pole, Complex zero) noexcept
{
    append ({ pole, std::conj (pole), zero, std::conj (zero) }, 2);
}

void PoleZeroLayout::addSinglePole (Complex pole, Complex zero) noexcept
{
    // A pole2 and zero2 of exactly zero are what isSinglePole() tests for.
    append ({ pole, Complex(), zero, Complex() }, 1);
}

void PoleZeroLayout::addPair (Complex pole1, Complex pole2, Complex zero1, Complex zero2) noexcept
{
    append ({ pole1, pole2, zero1, zero2 }, 2);
}
} // namespace Filter::Butter
