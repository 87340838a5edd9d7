#pragma once

#include "convolution/Buffer.h"

namespace fftconvolver
{
// A row of equally long spectra in one aligned block: spectrum i holds its
// real parts and then its imaginary parts, each padded with zeros to a
// multiple of four bins. Walking the partitions of a long response then
// streams through memory in order instead of hopping between allocations.
class PartitionBins
{
public:
    PartitionBins() = default;
    virtual ~PartitionBins() = default;

    // Allocates (when the shape changes) and zero-fills.
    void resize (std::size_t spectra, std::size_t binsPerSpectrum);
    // Zero-fills without allocating.
    void clear() noexcept { storage.clear(); }

    std::size_t count() const noexcept { return spectra; }
    std::size_t bins() const noexcept { return binCount; }
    // Distance in floats from a spectrum's real parts to its imaginary parts.
    std::size_t stride() const noexcept { return rowLength; }

    float* re (std::size_t index) noexcept { return storage.data() + 2 * rowLength * index; }
    float* im (std::size_t index) noexcept { return re (index) + rowLength; }
    const float* re (std::size_t index) const noexcept { return storage.data() + 2 * rowLength * index; }
    const float* im (std::size_t index) const noexcept { return re (index) + rowLength; }

private:
    std::size_t spectra = 0, binCount = 0, rowLength = 0;
    Buffer<float> storage;
};
} // namespace fftconvolver
