#pragma once

#include <cstddef>

namespace audiofft
{
// Tables of one FFT size, owned by the OouraFFT that uses them.
struct FFTTables
{
    const double* stageTwiddles = nullptr; // per radix-4 pass: w^p, w^2p, w^3p as six runs of n/4
    const double* splitCos = nullptr;      // cos (2 pi k / N), k = 0 .. N/4
    const double* splitSin = nullptr;      // sin (2 pi k / N)
    std::size_t half = 0;                  // N/2 complex points
};

// The inner loops of the real FFT, compiled once per instruction set.
struct FFTKernels
{
    // Forward complex DFT of the N/2 points in (xr, xi), using (yr, yi) as the
    // second buffer; points the result at whichever pair holds it. With
    // upperHalfZero the upper half of the input is taken as zero, unread.
    void (*transformComplex) (const FFTTables&, bool upperHalfZero, double* xr, double* xi, double* yr, double* yi,
                              const double*& resultRe, const double*& resultIm) noexcept;
    // The complex result of the packed real input -> bins 0 .. N/2 of the real signal.
    void (*splitSpectrum) (const FFTTables&, const double* fr, const double* fi, float* re, float* im) noexcept;
    // Bins 0 .. N/2 -> the conjugated complex spectrum whose forward transform gives the signal back.
    void (*mergeSpectrum) (const FFTTables&, const float* re, const float* im, double* zr, double* zi) noexcept;
    // zr[n] = data[2n], zi[n] = data[2n + 1] for n < pairs.
    void (*packSamples) (const float* data, std::size_t pairs, double* zr, double* zi) noexcept;
    // data[2n] = scale fr[n], data[2n + 1] = -scale fi[n] for n < pairs (undoes the conjugate).
    void (*unpackSamples) (const double* fr, const double* fi, std::size_t pairs, double scale, float* data) noexcept;

    // Slices of the same work, for transforms run a piece at a time (SteppedRealFFT):
    // butterflies first .. last - 1 of one radix-4 pass with m twiddles and the given stride;
    void (*radix4PassRange) (const double* twiddles, std::size_t m, std::size_t stride, bool upperHalfZero,
                             const double* xr, const double* xi, double* yr, double* yi,
                             std::size_t first, std::size_t last) noexcept;
    // butterflies first .. last - 1 of the final radix-2 pass;
    void (*radix2PassRange) (const double* xr, const double* xi, double* yr, double* yi, std::size_t stride,
                             std::size_t first, std::size_t last) noexcept;
    // bin pairs k = first .. last - 1 of 0 .. N/4 (k = 0: bins 0 and N/2) of the split and the merge.
    void (*splitSpectrumRange) (const FFTTables&, const double* fr, const double* fi, float* re, float* im,
                                std::size_t first, std::size_t last) noexcept;
    void (*mergeSpectrumRange) (const FFTTables&, const float* re, const float* im, double* zr, double* zi,
                                std::size_t first, std::size_t last) noexcept;
};

// The fastest kernels this processor runs: AVX2 with FMA where present, else
// the baseline (SSE2 on x86-64). Chosen once.
const FFTKernels& fftKernels() noexcept;

namespace baseline
{
extern const FFTKernels kernels;
}

namespace avx2
{
extern const FFTKernels kernels;
}
} // namespace audiofft
