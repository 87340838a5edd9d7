// The spectrum multiply-accumulate for processors with AVX2: eight bins per
// operation. Built with -mavx2 and no contraction into fused multiply-adds,
// so every bin gets the same operations as in the four-bin loop (same bits);
// only called after a run-time check.
#include "convolution/ComplexMultiplyAccumulateAvx2.h"

#include <immintrin.h>

namespace fftconvolver::avx2
{
std::size_t accumulateVectors (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                               const float* bRe, const float* bIm, std::size_t bins) noexcept
{
    constexpr std::size_t width = 8;
    std::size_t i = 0;
    for (; i + width <= bins; i += width)
    {
        const __m256 ar = _mm256_loadu_ps (aRe + i), ai = _mm256_loadu_ps (aIm + i);
        const __m256 br = _mm256_loadu_ps (bRe + i), bi = _mm256_loadu_ps (bIm + i);
        const __m256 re = _mm256_sub_ps (_mm256_mul_ps (ar, br), _mm256_mul_ps (ai, bi));
        const __m256 im = _mm256_add_ps (_mm256_mul_ps (ar, bi), _mm256_mul_ps (ai, br));
        _mm256_storeu_ps (sumRe + i, _mm256_add_ps (_mm256_loadu_ps (sumRe + i), re));
        _mm256_storeu_ps (sumIm + i, _mm256_add_ps (_mm256_loadu_ps (sumIm + i), im));
    }
    return i;
}

std::size_t accumulateVectorPairs (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                                   const float* bRe, const float* bIm, const float* cRe, const float* cIm,
                                   const float* dRe, const float* dIm, std::size_t bins) noexcept
{
    constexpr std::size_t width = 8;
    std::size_t i = 0;
    for (; i + width <= bins; i += width)
    {
        const __m256 ar = _mm256_loadu_ps (aRe + i), ai = _mm256_loadu_ps (aIm + i);
        const __m256 br = _mm256_loadu_ps (bRe + i), bi = _mm256_loadu_ps (bIm + i);
        const __m256 cr = _mm256_loadu_ps (cRe + i), ci = _mm256_loadu_ps (cIm + i);
        const __m256 dr = _mm256_loadu_ps (dRe + i), di = _mm256_loadu_ps (dIm + i);
        const __m256 re = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (ar, br), _mm256_mul_ps (ai, bi)),
                                         _mm256_sub_ps (_mm256_mul_ps (cr, dr), _mm256_mul_ps (ci, di)));
        const __m256 im = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (ar, bi), _mm256_mul_ps (ai, br)),
                                         _mm256_add_ps (_mm256_mul_ps (cr, di), _mm256_mul_ps (ci, dr)));
        _mm256_storeu_ps (sumRe + i, _mm256_add_ps (_mm256_loadu_ps (sumRe + i), re));
        _mm256_storeu_ps (sumIm + i, _mm256_add_ps (_mm256_loadu_ps (sumIm + i), im));
    }
    return i;
}
} // namespace fftconvolver::avx2
