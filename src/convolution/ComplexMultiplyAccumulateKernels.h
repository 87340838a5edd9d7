#pragma once

#include <cstddef>

namespace fftconvolver
{
// The loops of complexMultiplyAccumulate (ComplexMultiplyAccumulate.h),
// compiled once per instruction set with the same operations per bin, so
// every build gives the same bits.
struct MultiplyAccumulateKernels
{
    void (*single) (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                    const float* bRe, const float* bIm, std::size_t bins) noexcept;
    void (*pair) (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                  const float* bRe, const float* bIm, const float* cRe, const float* cIm,
                  const float* dRe, const float* dIm, std::size_t bins) noexcept;
};

// Eight bins per operation where AVX2 runs, else four. Chosen once.
const MultiplyAccumulateKernels& multiplyAccumulateKernels() noexcept;

namespace baseline
{
extern const MultiplyAccumulateKernels multiplyAccumulate;
}

namespace avx2
{
extern const MultiplyAccumulateKernels multiplyAccumulate;
}
} // namespace fftconvolver
