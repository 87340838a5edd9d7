#pragma once

#include <cstddef>

namespace fftconvolver
{
// sum += a x b for split-complex spectra, bin by bin, in single precision:
// sum.re += a.re b.re - a.im b.im, sum.im += a.re b.im + a.im b.re.
// Runs four bins at a time (SSE, or GCC vector extensions elsewhere), then
// the remaining one to three bins one by one. Arrays should start on a
// 16-byte boundary for full speed.
void complexMultiplyAccumulate (float* sumRe, float* sumIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                std::size_t bins) noexcept;
} // namespace fftconvolver
