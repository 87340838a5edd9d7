#include "convolution/ComplexMultiplyAccumulate.h"

#include "convolution/PartitionBins.h"
#include "convolution/BinBuffer.h"

#if FEROLUNE_MAC_AVX2
    #include "convolution/ComplexMultiplyAccumulateAvx2.h"
#endif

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

std::size_t accumulateVectorPairs (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                                   const float* bRe, const float* bIm, const float* cRe, const float* cIm,
                                   const float* dRe, const float* dIm, std::size_t bins) noexcept
{
    std::size_t i = 0;
    for (; i + binsPerVector <= bins; i += binsPerVector)
    {
        const __m128 ar = _mm_loadu_ps (aRe + i), ai = _mm_loadu_ps (aIm + i);
        const __m128 br = _mm_loadu_ps (bRe + i), bi = _mm_loadu_ps (bIm + i);
        const __m128 cr = _mm_loadu_ps (cRe + i), ci = _mm_loadu_ps (cIm + i);
        const __m128 dr = _mm_loadu_ps (dRe + i), di = _mm_loadu_ps (dIm + i);
        const __m128 re = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (ar, br), _mm_mul_ps (ai, bi)),
                                      _mm_sub_ps (_mm_mul_ps (cr, dr), _mm_mul_ps (ci, di)));
        const __m128 im = _mm_add_ps (_mm_add_ps (_mm_mul_ps (ar, bi), _mm_mul_ps (ai, br)),
                                      _mm_add_ps (_mm_mul_ps (cr, di), _mm_mul_ps (ci, dr)));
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

std::size_t accumulateVectorPairs (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                                   const float* bRe, const float* bIm, const float* cRe, const float* cIm,
                                   const float* dRe, const float* dIm, std::size_t bins) noexcept
{
    std::size_t i = 0;
    for (; i + binsPerVector <= bins; i += binsPerVector)
    {
        const Float4 ar = load (aRe + i), ai = load (aIm + i), br = load (bRe + i), bi = load (bIm + i);
        const Float4 cr = load (cRe + i), ci = load (cIm + i), dr = load (dRe + i), di = load (dIm + i);
        store (sumRe + i, load (sumRe + i) + ((ar * br - ai * bi) + (cr * dr - ci * di)));
        store (sumIm + i, load (sumIm + i) + ((ar * bi + ai * br) + (cr * di + ci * dr)));
    }
    return i;
}
#else
std::size_t accumulateVectors (float*, float*, const float*, const float*, const float*, const float*, std::size_t) noexcept
{
    return 0;
}

std::size_t accumulateVectorPairs (float*, float*, const float*, const float*, const float*, const float*,
                                   const float*, const float*, const float*, const float*, std::size_t) noexcept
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
    std::size_t i = 0;
#if FEROLUNE_MAC_AVX2
    if (avx2::available())
        i = avx2::accumulateVectors (sumRe, sumIm, aRe, aIm, bRe, bIm, bins);
#endif
    i += accumulateVectors (sumRe + i, sumIm + i, aRe + i, aIm + i, bRe + i, bIm + i, bins - i);
    for (; i < bins; ++i)
    {
        sumRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        sumIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

void complexMultiplyAccumulate (float* sumRe, float* sumIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                const float* cRe, const float* cIm,
                                const float* dRe, const float* dIm,
                                std::size_t bins) noexcept
{
    std::size_t i = 0;
#if FEROLUNE_MAC_AVX2
    if (avx2::available())
        i = avx2::accumulateVectorPairs (sumRe, sumIm, aRe, aIm, bRe, bIm, cRe, cIm, dRe, dIm, bins);
#endif
    i += accumulateVectorPairs (sumRe + i, sumIm + i, aRe + i, aIm + i, bRe + i, bIm + i,
                                cRe + i, cIm + i, dRe + i, dIm + i, bins - i);
    for (; i < bins; ++i)
    {
        sumRe[i] += (aRe[i] * bRe[i] - aIm[i] * bIm[i]) + (cRe[i] * dRe[i] - cIm[i] * dIm[i]);
        sumIm[i] += (aRe[i] * bIm[i] + aIm[i] * bRe[i]) + (cRe[i] * dIm[i] + cIm[i] * dRe[i]);
    }
}

#if FEROLUNE_MAC_AVX2
bool avx2::available() noexcept
{
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported;
}
#endif

void multiplyAccumulatePartitions (SpectrumBuffer& sum,
                                   const PartitionBins& response, std::size_t firstSegment,
                                   const PartitionBins& input, std::size_t firstSlot,
                                   std::size_t count) noexcept
{
    const auto slots = input.count();
    const auto bins = sum.paddedSize();
    if (slots == 0)
        return;

    auto segment = firstSegment;
    auto slot = firstSlot % slots;
    const auto nextSlot = [slots] (std::size_t s) { return s + 1 == slots ? 0 : s + 1; };

    std::size_t done = 0;
    for (; done + 2 <= count; done += 2)
    {
        const auto second = nextSlot (slot);
        complexMultiplyAccumulate (sum.re(), sum.im(),
                                   response.re (segment), response.im (segment), input.re (slot), input.im (slot),
                                   response.re (segment + 1), response.im (segment + 1), input.re (second), input.im (second),
                                   bins);
        segment += 2;
        slot = nextSlot (second);
    }
    if (done < count)
        complexMultiplyAccumulate (sum.re(), sum.im(), response.re (segment), response.im (segment),
                                   input.re (slot), input.im (slot), bins);
}
} // namespace fftconvolver
