#pragma once

#include <cstdint>
#include <cstring>

// A sample made safe to keep: a NaN or an infinity becomes 0, anything else
// passes unchanged. Tested on the exponent bits (all set: not finite), so the
// test holds under any floating-point optimisation and vectorises.
inline float finiteOrZero (float x) noexcept
{
    constexpr std::uint32_t exponentMask = 0x7f800000u;
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const std::uint32_t keep = (bits & exponentMask) == exponentMask ? 0u : ~0u;
    bits &= keep;
    std::memcpy (&x, &bits, sizeof bits);
    return x;
}
