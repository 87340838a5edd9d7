#pragma once

#include <cstddef>

namespace fftconvolver
{
class PartitionBins;
class SpectrumBuffer;

// sum += a x b for split-complex spectra, bin by bin, in single precision:
// sum.re += a.re b.re - a.im b.im, sum.im += a.re b.im + a.im b.re.
// Runs eight bins at a time on processors with AVX2, else four (vector
// code), then the remaining bins one by one; the same operations per bin in
// every case. Arrays should start on a
// 16-byte boundary for full speed.
void complexMultiplyAccumulate (float* sumRe, float* sumIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                std::size_t bins) noexcept;

// sum += a x b + c x d: two products per load and store of the sum.
void complexMultiplyAccumulate (float* sumRe, float* sumIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                const float* cRe, const float* cIm,
                                const float* dRe, const float* dIm,
                                std::size_t bins) noexcept;

// sum += response[firstSegment + i] x input[(firstSlot + i) mod P] for
// i = 0 .. count - 1, over all (padded) bins of sum: the products of the
// response segments with the input blocks of a uniformly partitioned
// convolution, whose input spectra form a ring of P slots.
void multiplyAccumulatePartitions (SpectrumBuffer& sum,
                                   const PartitionBins& response, std::size_t firstSegment,
                                   const PartitionBins& input, std::size_t firstSlot,
                                   std::size_t count) noexcept;
} // namespace fftconvolver
