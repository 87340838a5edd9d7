/*
 * A zero-latency, uniformly partitioned convolver. setResponse trims the response, sizes every
 * buffer and transforms each segment once. process copies input into a pending block and
 * re-transforms it on every call. It adds that block's product with segment 0 to a tail sum of the
 * older blocks, which is rebuilt only when a new block starts. setResponse must run before process
 * gives sound. release frees everything, while clearHistory only zeroes the signal state.
 */
#include "convolution/FFTConvolver.h"

#include "convolution/ComplexMultiplyAccumulate.h"

#include <algorithm>
#include <cmath>

namespace fftconvolver
{
namespace
{
// Returns the smallest power of two not below value: 0 and 1 give 1, and 100 gives 128.
std::size_t nextPowerOfTwo (std::size_t value) noexcept
{
    std::size_t power = 1;
    while (power < value)
        power *= 2;
    return power;
}
} // namespace

bool FFTConvolver::setResponse (std::size_t blockSize, const float* response, std::size_t length)
{
    release();

    if (blockSize == 0)
        return false;

    // Trailing samples below trimThreshold are dropped, so a response made only of such samples
    // leaves the convolver empty.
    while (length > 0 && std::fabs (response[length - 1]) < trimThreshold)
        --length;

    if (length == 0)
        return true;

    // For example, blockSize 100 gives B = 128, an FFT of 256 and 129 bins, and a 300-sample
    // response gives P = 3, whose last segment holds 44 samples.
    partitionSize = nextPowerOfTwo (blockSize);
    fftSize = 2 * partitionSize;
    partitionCount = (length + partitionSize - 1) / partitionSize;
    binCount = partitionSize + 1;

    // The real FFT works on 4 points or more; B = 1 still convolves, with 2
    // of the 4 points always zero.
    transform.setSize (std::max (fftSize, std::size_t { 4 }));
    workBuffer.resize (std::max (fftSize, std::size_t { 4 }));
    // The bin count is taken from the transform's actual size, so B = 1 gets 3 bins, not 2.
    const auto transformBins = transform.getSize() / 2 + 1;

    inputSpectra.resize (partitionCount, transformBins);
    responseSpectra.resize (partitionCount, transformBins);

    for (std::size_t i = 0; i < partitionCount; ++i)
    {
        const auto offset = i * partitionSize;
        // The last segment may be shorter than B; it is passed with its true count.
        const auto count = std::min (partitionSize, length - offset);
        transform.forwardPadded (response + offset, count, responseSpectra.re (i), responseSpectra.im (i));
    }

    tailSum.resize (transformBins);
    outputSpectrum.resize (transformBins);
    overlapTail.resize (partitionSize);
    pendingInput.resize (partitionSize);
    newestIndex = 0;
    pendingCount = 0;
    return true;
}

void FFTConvolver::process (const float* input, float* output, std::size_t length) noexcept
{
    // With no response loaded, the output is silence.
    if (partitionCount == 0)
    {
        std::fill (output, output + length, 0.0f);
        return;
    }

    const auto vectorBins = tailSum.paddedSize();
    std::size_t processed = 0;

    while (processed < length)
    {
        const auto position = pendingCount;
        // The count stops at the end of the current block, so calls are split at block boundaries.
        // With B 128, 100 samples pending and 50 new, the loop takes 28 samples, then 22.
        const auto count = std::min (length - processed, partitionSize - position);

        std::copy (input + processed, input + processed + count, pendingInput.data() + position);

        // The block so far, zero-padded to 2B: the transform skips the zeros itself.
        transform.forwardPadded (pendingInput.data(), partitionSize,
                                 inputSpectra.re (newestIndex), inputSpectra.im (newestIndex));

        // The older blocks' contributions change only when a new block starts:
        // segment i meets the input block i blocks old, ring slot (newestIndex + i) mod P.
        if (position == 0)
        {
            tailSum.clear();
            multiplyAccumulatePartitions (tailSum, responseSpectra, 1, inputSpectra, newestIndex + 1, partitionCount - 1);
        }

        // The copy leaves the cached tail untouched, so later calls within the same block can
        // reuse it.
        outputSpectrum.copyFrom (tailSum);
        complexMultiplyAccumulate (outputSpectrum.re(), outputSpectrum.im(),
                                   responseSpectra.re (0), responseSpectra.im (0),
                                   inputSpectra.re (newestIndex), inputSpectra.im (newestIndex),
                                   vectorBins);

        float* work = workBuffer.data();
        transform.inverse (work, outputSpectrum.re(), outputSpectrum.im());

        // Only this call's positions are written; earlier positions of the block went out in
        // earlier calls.
        for (std::size_t k = 0; k < count; ++k)
            output[processed + k] = work[position + k] + overlapTail[position + k];

        pendingCount = position + count;
        // When the block is full, the upper half of its inverse becomes the next overlap. The ring
        // then steps backwards, so older spectra sit at newestIndex+1 and after; with P = 3, slot
        // 0 becomes 2.
        if (pendingCount == partitionSize)
        {
            pendingInput.clear();
            pendingCount = 0;
            std::copy (work + partitionSize, work + 2 * partitionSize, overlapTail.data());
            newestIndex = (newestIndex > 0 ? newestIndex : partitionCount) - 1;
        }

        processed += count;
    }
}

void FFTConvolver::release()
{
    // A zero partitionCount makes process output silence.
    partitionSize = fftSize = partitionCount = binCount = 0;
    inputSpectra.resize (0, 0);
    responseSpectra.resize (0, 0);
    workBuffer.resize (0);
    transform.setSize (0);
    tailSum.resize (0);
    outputSpectrum.resize (0);
    overlapTail.resize (0);
    pendingInput.resize (0);
    newestIndex = 0;
    pendingCount = 0;
}

// Keeps the response spectra and every size, and only zero-fills, so nothing is allocated.
void FFTConvolver::clearHistory() noexcept
{
    inputSpectra.clear();
    tailSum.clear();
    outputSpectrum.clear();
    overlapTail.clear();
    pendingInput.clear();
    newestIndex = 0;
    pendingCount = 0;
}
} // namespace fftconvolver
