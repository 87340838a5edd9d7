/*
 * Runs the real FFT in resumable slices over two pairs of double arrays. Pack or merge fills array
 * 0, and the complex passes then ping-pong between arrays 0 and 1. Split or unpack read whichever
 * array the last pass wrote. The pass list built by setSize fixes each pass's twiddle offset,
 * group count m, stride, butterfly count and radix.
 */
#include "convolution/SteppedRealFFT.h"

#include <cassert>

namespace audiofft
{
void SteppedRealFFT::setSize (std::size_t size)
{
    assert (size >= 8 && (size & (size - 1)) == 0);
    tables.setSize (size);
    // Re-preparing allocates, so it belongs off the audio thread.
    half = size / 2;

    // The passes of the Stockham transform, as FFTKernels runs them: radix 4
    // while four or more points remain per sequence, then one radix-2 pass.
    passes.clear();
    // Example: N = 64 gives half = 32. The passes are radix 4 with m 8, stride 1, 8 butterflies
    // and twiddles at 0; radix 4 with m 2, stride 4, 8 butterflies and twiddles at 48; then radix
    // 2 at stride 16 with 16 butterflies. Three passes leave the result in array 1.
    std::size_t offset = 0, n = half, stride = 1;
    for (; n >= 4; n /= 4, stride *= 4)
    {
        passes.push_back ({ offset, n / 4, stride, n / 4 * stride, false });
        // A radix-4 pass uses 6 twiddle values for each of its m groups, so the next pass's
        // twiddles start 6·m entries further on.
        offset += 6 * (n / 4);
    }
    if (n == 2)
        passes.push_back ({ offset, 0, stride, stride, true });

    for (auto* array : { &re0, &im0, &re1, &im1 })
        array->assign (half, 0.0);
}

void SteppedRealFFT::pack (const float* samples, std::size_t first, std::size_t last) noexcept
{
    // Pair i, samples 2i and 2i + 1, lands in complex point i of array 0.
    kernels->packSamples (samples + 2 * first, last - first, re0.data() + first, im0.data() + first);
}

void SteppedRealFFT::runPass (std::size_t pass, bool forward, std::size_t first, std::size_t last) noexcept
{
    const auto& p = passes[pass];
    // Pass parity picks the direction, so pass 0 always reads the array that pack or merge filled.
    const bool fromFirst = pass % 2 == 0;
    const double* xr = fromFirst ? re0.data() : re1.data();
    const double* xi = fromFirst ? im0.data() : im1.data();
    double* yr = fromFirst ? re1.data() : re0.data();
    double* yi = fromFirst ? im1.data() : im0.data();

    if (p.radix2)
        kernels->radix2PassRange (xr, xi, yr, yi, p.stride, first, last);
    else
        // The forward input is N/2 samples: the upper half of the complex points is zero, unread.
        kernels->radix4PassRange (tables.getTables().stageTwiddles + p.twiddleOffset, p.m, p.stride,
                                  forward && pass == 0, xr, xi, yr, yi, first, last);
}

void SteppedRealFFT::split (float* re, float* im, std::size_t first, std::size_t last) const noexcept
{
    kernels->splitSpectrumRange (tables.getTables(), resultRe(), resultIm(), re, im, first, last);
}

void SteppedRealFFT::merge (const float* re, const float* im, std::size_t first, std::size_t last) noexcept
{
    kernels->mergeSpectrumRange (tables.getTables(), re, im, re0.data(), im0.data(), first, last);
}

void SteppedRealFFT::unpack (float* destination, std::size_t first, std::size_t last) const noexcept
{
    // first offsets only the source arrays; destination is written from its own start.
    kernels->unpackSamples (resultRe() + first, resultIm() + first, last - first,
                            1.0 / (double) tables.getSize(), destination);
}
} // namespace audiofft
