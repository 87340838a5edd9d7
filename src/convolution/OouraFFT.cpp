/*
 * Implements the real FFT on top of the shared FFTKernels. setSize builds the twiddle and split
 * tables and the double work arrays for one size. forward and inverse pack samples into half-size
 * complex points, run the complex transform, and split or merge the spectrum. tables holds raw
 * pointers into the vectors, so it is rebuilt at the end of every resize. forward is forwardPadded
 * with a full block, and inverse applies the 1/N scale while unpacking.
 */
#include "convolution/OouraFFT.h"

#include "convolution/FFTKernels.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace audiofft
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

OouraFFT::OouraFFT() : kernels (&fftKernels()) {}

void OouraFFT::setSize (std::size_t newSize)
{
    // Calling again with the same size keeps all tables, which also makes setSize (0) on a fresh
    // object do nothing.
    if (newSize == size)
        return;

    assert (newSize == 0 || (newSize >= 4 && (newSize & (newSize - 1)) == 0));

    size = newSize;
    half = newSize / 2;

    stageTwiddles.clear();
    // There is one table block per radix-4 stage: N = 16 gives half = 8 and one stage of n = 8
    // with 6 * 2 values, and the loop ends below n = 4.
    for (std::size_t n = half; n >= 4; n /= 4)
    {
        const auto quarter = n / 4;
        const auto first = stageTwiddles.size();
        stageTwiddles.resize (first + 6 * quarter);
        for (std::size_t p = 0; p < quarter; ++p)
            for (std::size_t power = 1; power <= 3; ++power)
            {
                const auto angle = -twoPi * (double) (power * p) / (double) n;
                stageTwiddles[first + (2 * power - 2) * quarter + p] = std::cos (angle);
                stageTwiddles[first + (2 * power - 1) * quarter + p] = std::sin (angle);
            }
    }
    stageTwiddles.shrink_to_fit();

    // There are N/4 + 1 angles, for example 5 for N = 16; size 0 leaves these tables empty.
    const auto splitCount = size == 0 ? 0 : size / 4 + 1;
    splitCos.assign (splitCount, 0.0);
    splitSin.assign (splitCount, 0.0);
    for (std::size_t k = 0; k < splitCount; ++k)
    {
        splitCos[k] = std::cos (twoPi * (double) k / (double) size);
        splitSin[k] = std::sin (twoPi * (double) k / (double) size);
    }

    for (auto* array : { &workRe, &workIm, &scratchRe, &scratchIm })
    {
        array->assign (half, 0.0);
        array->shrink_to_fit();
    }

    // This is built after every shrink_to_fit, because those calls may move the storage the
    // pointers refer to.
    tables = FFTTables { stageTwiddles.data(), splitCos.data(), splitSin.data(), half };
}

void OouraFFT::forward (const float* data, float* re, float* im)
{
    forwardPadded (data, size, re, im);
}

void OouraFFT::forwardPadded (const float* data, std::size_t count, float* re, float* im) noexcept
{
    if (size == 0)
        return;

    count = std::min (count, size);
    double* zr = workRe.data();
    double* zi = workIm.data();
    const auto pairs = count / 2;
    kernels->packSamples (data, pairs, zr, zi);
    std::size_t n = pairs;
    // With an odd count, the last sample becomes a point whose imaginary part is the first zero of
    // the padding: count 5 packs 2 pairs and then data[4] as point 2.
    if (count % 2 != 0)
    {
        zr[n] = (double) data[count - 1];
        zi[n] = 0.0;
        ++n;
    }
    // With at most N/2 samples the upper half of the complex points is zero,
    // which the first pass then skips instead of reading.
    const bool upperHalfZero = n <= half / 2 && half >= 4;
    // For N = 16 and count 8, n = 4 = half / 2, so points 4 to 7 are neither written nor read;
    // otherwise zeros fill up to half.
    const auto zeroEnd = upperHalfZero ? half / 2 : half;
    std::fill (zr + std::min (n, zeroEnd), zr + zeroEnd, 0.0);
    std::fill (zi + std::min (n, zeroEnd), zi + zeroEnd, 0.0);

    const double* fr = nullptr;
    const double* fi = nullptr;
    // fr and fi receive the work arrays that hold the result, which splitSpectrum then reads.
    kernels->transformComplex (tables, upperHalfZero, zr, zi, scratchRe.data(), scratchIm.data(), fr, fi);
    kernels->splitSpectrum (tables, fr, fi, re, im);
}

void OouraFFT::inverse (float* data, const float* re, const float* im)
{
    if (size == 0)
        return;

    double* zr = workRe.data();
    double* zi = workIm.data();
    kernels->mergeSpectrum (tables, re, im, zr, zi);

    const double* fr = nullptr;
    const double* fi = nullptr;
    // The merged spectrum fills every point, so no half may be skipped here.
    kernels->transformComplex (tables, false, zr, zi, scratchRe.data(), scratchIm.data(), fr, fi);

    // The 1/N factor makes inverse (forward (x)) return x.
    kernels->unpackSamples (fr, fi, half, 1.0 / (double) size, data);
}
} // namespace audiofft
