#pragma once

#include "convolution/Buffer.h"

namespace fftconvolver
{
// One spectrum in split form (the file is named for its bins): real parts and imaginary parts in two aligned
// arrays. The arrays are padded with zeros to a multiple of four bins so the
// multiply-accumulate can run over whole SIMD vectors.
class SpectrumBuffer
{
public:
    SpectrumBuffer() = default;
    explicit SpectrumBuffer (std::size_t binCount) { resize (binCount); }
    virtual ~SpectrumBuffer() = default;

    // Allocates (when the length changes) and zero-fills.
    void resize (std::size_t bins);
    // Zero-fills without allocating.
    void clear() noexcept;
    // Copies another spectrum of the same length.
    void copyFrom (const SpectrumBuffer& other) noexcept;

    std::size_t size() const noexcept { return bins; }
    // Length rounded up to a multiple of four; the extra bins are zero.
    std::size_t paddedSize() const noexcept { return real.size(); }

    float* re() noexcept { return real.data(); }
    float* im() noexcept { return imaginary.data(); }
    const float* re() const noexcept { return real.data(); }
    const float* im() const noexcept { return imaginary.data(); }

    // Bins rounded up to whole groups of four.
    static std::size_t padded (std::size_t bins) noexcept { return (bins + 3) & ~std::size_t { 3 }; }

private:
    std::size_t bins = 0;
    Buffer<float> real, imaginary;
};
} // namespace fftconvolver
