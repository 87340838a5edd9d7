#pragma once

#include "convolution/AudioFFTImpl.h"
#include "convolution/FFTKernels.h"

#include <vector>

namespace audiofft
{
// Real FFT in double precision for power-of-two sizes N >= 4. The N real
// samples are treated as N/2 complex points (even samples real, odd samples
// imaginary), transformed by a radix-4 Stockham complex FFT of N/2 points
// (FFTKernels) and then split into the spectrum of the real signal. Samples
// and bins are single precision at the interface; everything in between is
// double.
class OouraFFT final : public detail::AudioFFTImpl
{
public:
    OouraFFT();
    ~OouraFFT() override = default;

    void setSize (std::size_t size) override;
    void forward (const float* data, float* re, float* im) override;
    void inverse (float* data, const float* re, const float* im) override;

    // Forward transform of `count` samples followed by N - count zeros; with
    // count <= N/2 (a zero-padded block) it skips the work on the zeros.
    void forwardPadded (const float* data, std::size_t count, float* re, float* im) noexcept;

    // Current size N (0 before setSize).
    std::size_t getSize() const noexcept { return size; }
    // The tables of the current size, for transforms run a piece at a time.
    const FFTTables& getTables() const noexcept { return tables; }

private:
    std::size_t size = 0;
    std::size_t half = 0; // N/2 complex points

    // Per radix-4 stage of length n: w^p, w^2p, w^3p for p < n/4 (w = e^(-2 pi i / n)),
    // stored as six runs of n/4 values: re1, im1, re2, im2, re3, im3.
    std::vector<double> stageTwiddles;
    // e^(-2 pi i k / N) for k = 0 .. N/4, used to split the half-size result.
    std::vector<double> splitCos, splitSin;
    // Ping-pong arrays of the Stockham passes.
    std::vector<double> workRe, workIm, scratchRe, scratchIm;
    FFTTables tables;
    const FFTKernels* kernels;
};
} // namespace audiofft
