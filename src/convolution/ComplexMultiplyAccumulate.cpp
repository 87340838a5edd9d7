/*
 * Sends the spectrum multiply-accumulate to the kernel table chosen for this processor, and builds
 * the partitioned-convolution sum from it. That sum walks the response segments forward while
 * stepping the input slots around the ring, with two products per call where it can.
 */
#include "convolution/ComplexMultiplyAccumulate.h"

#include "convolution/BinBuffer.h"
#include "convolution/ComplexMultiplyAccumulateKernels.h"
#include "convolution/PartitionBins.h"
#include "util/CpuFeatures.h"

namespace fftconvolver
{
const MultiplyAccumulateKernels& multiplyAccumulateKernels() noexcept
{
#if FEROLUNE_MAC_AVX2
    // A function-local static, so the processor check runs on the first call and every later call
    // returns the same table.
    static const auto& kernels = cpuHasAvx2() ? avx2::multiplyAccumulate : baseline::multiplyAccumulate;
    return kernels;
#else
    return baseline::multiplyAccumulate;
#endif
}

void complexMultiplyAccumulate (float* sumRe, float* sumIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                std::size_t bins) noexcept
{
    multiplyAccumulateKernels().single (sumRe, sumIm, aRe, aIm, bRe, bIm, bins);
}

void complexMultiplyAccumulate (float* sumRe, float* sumIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                const float* cRe, const float* cIm,
                                const float* dRe, const float* dIm,
                                std::size_t bins) noexcept
{
    multiplyAccumulateKernels().pair (sumRe, sumIm, aRe, aIm, bRe, bIm, cRe, cIm, dRe, dIm, bins);
}

void multiplyAccumulatePartitions (SpectrumBuffer& sum,
                                   const PartitionBins& response, std::size_t firstSegment,
                                   const PartitionBins& input, std::size_t firstSlot,
                                   std::size_t count) noexcept
{
    const auto slots = input.count();
    const auto bins = sum.paddedSize();
    // An empty ring has nothing to multiply, and returning here keeps the modulo below from
    // dividing by zero.
    if (slots == 0)
        return;

    auto segment = firstSegment;
    // The start is wrapped once; after that, nextSlot keeps it in range without dividing again.
    // For example, 4 slots and firstSlot 5 start at slot 1.
    auto slot = firstSlot % slots;
    const auto nextSlot = [slots] (std::size_t s) { return s + 1 == slots ? 0 : s + 1; };

    std::size_t done = 0;
    // Each pair of products shares one load and store of the sum, and an odd count leaves one
    // product for the single call below. For example, count 5 runs segments s to s+3 as two pairs,
    // then segment s+4 alone.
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
