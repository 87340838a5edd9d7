#include "convolution/ComplexMultiplyAccumulate.h"

#if defined(__SSE__) || defined(_M_X64)
    #include <xmmintrin.h>
    #define FEROLUNE_MAC_SSE 1
#elif defined(__GNUC__)
    #define FEROLUNE_MAC_VECTOR_EXTENSIONS 1
    #include <cstring>
#endif

namespace fftconvolver
{
namespace
{
constexpr std::size_t binsPerVector = 4;

#if FEROLUNE_MAC_SSE
std::size_t accumulateVectors (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                               const float* bRe, const float* bIm, std::size_t bins) noexcept
{
    std::size_t i = 0;
    for (; i + binsPerVector <= bins; i += binsPerVector)
    {
        const __m128 ar = _mm_loadu_ps (aRe + i);
        const __m128 ai = _mm_loadu_ps (aIm + i);
        const __m128 br = _mm_loadu_ps (bRe + i);
        const __m128 bi = _mm_loadu_ps (bIm + i);
        const __m128 re = _mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi));
        const __m128 im = _mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br));
        _mm_storeu_ps (sumRe + i, _mm_add_ps (_mm_loadu_ps (sumRe + i), re));
        _mm_storeu_ps (sumIm + i, _mm_add_ps (_mm_loadu_ps (sumIm + i), im));
    }
    return i;
}
#elif FEROLUNE_MAC_VECTOR_EXTENSIONS
typedef float Float4 __attribute__ ((vector_size (16)));

inline Float4 load (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

std::size_t accumulateVectors (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                               const float* bRe, const float* bIm, std::size_t bins) noexcept
{
    std::size_t i = 0;
    for (; i + binsPerVector <= bins; i += binsPerVector)
    {
        const Float4 ar = load (aRe + i), ai = load (aIm + i), br = load (bRe + i), bi = load (bIm + i);
        store (sumRe + i, load (sumRe + i) + (ar * br - ai * bi));
        store (sumIm + i, load (sumIm + i) + (ar * bi + ai * br));
    }
    return i;
}
#else
std::size_t accumulateVectors (float*, float*, const float*, const float*, const float*, const float*, std::size_t) noexcept
{
    return 0;
}
#endif
} // namespace

void complexMultiplyAccumulate (float* sumRe, float* sumIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                std::size_t bins) noexcept
{
    for (auto i = accumulateVectors (sumRe, sumIm, aRe, aIm, bRe, bIm, bins); i < bins; ++i)
    {
        sumRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        sumIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}
} // namespace fftconvolver
