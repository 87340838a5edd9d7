#pragma once

#include <cstddef>

namespace audiofft::detail
{
// A real FFT of power-of-two size in split-complex form, for bins 0 .. N/2.
// forward: re/im receive X[k] = sum_n x[n] e^(-2 pi i k n / N), unscaled.
// inverse: data receives x back, scaled by 1/N; the imaginary parts of bins
// 0 and N/2 are ignored. inverse (forward (x)) returns x.
class AudioFFTImpl
{
public:
    AudioFFTImpl() = default;
    virtual ~AudioFFTImpl() = default;

    AudioFFTImpl (const AudioFFTImpl&) = delete;
    AudioFFTImpl& operator= (const AudioFFTImpl&) = delete;

    // Prepares tables for N points (may allocate); N = 0 releases them.
    virtual void setSize (std::size_t size) = 0;
    // N floats in, N/2 + 1 bins out.
    virtual void forward (const float* data, float* re, float* im) = 0;
    // N/2 + 1 bins in, N floats out.
    virtual void inverse (float* data, const float* re, const float* im) = 0;
};
} // namespace audiofft::detail
