// The spectrum multiply-accumulate, written once and compiled once per
// instruction set: each including source file defines
// FEROLUNE_MAC_NAMESPACE (so the copies never meet at link time) and
// FEROLUNE_MAC_WIDTH (bins per operation). The remaining bins go one by one,
// with the same operations.

#include "convolution/ComplexMultiplyAccumulateKernels.h"

#include <cstring>

#if ! defined(FEROLUNE_MAC_NAMESPACE) || ! defined(FEROLUNE_MAC_WIDTH)
    #error "define the kernel namespace and width before including ComplexMultiplyAccumulateKernels.inl"
#endif

namespace fftconvolver::FEROLUNE_MAC_NAMESPACE
{
namespace
{
#if defined(__GNUC__)
constexpr std::size_t width = FEROLUNE_MAC_WIDTH;
typedef float Floats __attribute__ ((vector_size (4 * FEROLUNE_MAC_WIDTH)));

inline Floats load (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (float* p, Floats v) noexcept { std::memcpy (p, &v, sizeof (v)); }

std::size_t accumulateVectors (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                               const float* bRe, const float* bIm, std::size_t bins) noexcept
{
    std::size_t i = 0;
    for (; i + width <= bins; i += width)
    {
        const auto ar = load (aRe + i), ai = load (aIm + i), br = load (bRe + i), bi = load (bIm + i);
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
    for (; i + width <= bins; i += width)
    {
        const auto ar = load (aRe + i), ai = load (aIm + i), br = load (bRe + i), bi = load (bIm + i);
        const auto cr = load (cRe + i), ci = load (cIm + i), dr = load (dRe + i), di = load (dIm + i);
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

void single (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
             const float* bRe, const float* bIm, std::size_t bins) noexcept
{
    for (auto i = accumulateVectors (sumRe, sumIm, aRe, aIm, bRe, bIm, bins); i < bins; ++i)
    {
        sumRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        sumIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

void pair (float* sumRe, float* sumIm, const float* aRe, const float* aIm, const float* bRe, const float* bIm,
           const float* cRe, const float* cIm, const float* dRe, const float* dIm, std::size_t bins) noexcept
{
    for (auto i = accumulateVectorPairs (sumRe, sumIm, aRe, aIm, bRe, bIm, cRe, cIm, dRe, dIm, bins); i < bins; ++i)
    {
        sumRe[i] += (aRe[i] * bRe[i] - aIm[i] * bIm[i]) + (cRe[i] * dRe[i] - cIm[i] * dIm[i]);
        sumIm[i] += (aRe[i] * bIm[i] + aIm[i] * bRe[i]) + (cRe[i] * dIm[i] + cIm[i] * dRe[i]);
    }
}
} // namespace

const MultiplyAccumulateKernels multiplyAccumulate { single, pair };
} // namespace fftconvolver::FEROLUNE_MAC_NAMESPACE
