/*
 * Checks once for AVX-512 support and provides two array routines that work eight floats at a
 * time, with a scalar loop for the remainder.
 */
#include "effects/FloatVector.h"

namespace floatvector
{
bool hasWideVectors() noexcept
{
#if FEROLUNE_HAS_WIDE_TARGET
    // The function-local static runs the four checks once, on first call.
    static const bool wide = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                             && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512dq");
    return wide;
#else
    return false;
#endif
}

FEROLUNE_VECTOR_CLONES
void copyFinite (float* destination, const float* source, int numSamples) noexcept
{
    int i = 0;
    // For 20 samples, two eight-float steps cover 16 and the scalar loop takes the last 4.
    for (; i + width <= numSamples; i += width)
        store (destination + i, finiteOrZero (load (source + i)));
    for (; i < numSamples; ++i)
        destination[i] = finiteOrZero (source[i]);
}

FEROLUNE_VECTOR_CLONES
void multiply (float* destination, const float* source, const float* gains, int numSamples) noexcept
{
    int i = 0;
    for (; i + width <= numSamples; i += width)
        store (destination + i, load (source + i) * load (gains + i));
    for (; i < numSamples; ++i)
        destination[i] = source[i] * gains[i];
}
} // namespace floatvector
