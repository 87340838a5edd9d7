/*
 * Sizes, zeroes and copies the two padded split-complex arrays of one spectrum; resize stores the
 * true bin count while both arrays take the rounded-up length.
 */
#include "convolution/BinBuffer.h"

#include <algorithm>

namespace fftconvolver
{
void SpectrumBuffer::resize (std::size_t newBins)
{
    bins = newBins;
    real.resize (padded (newBins));
    imaginary.resize (padded (newBins));
}

void SpectrumBuffer::clear() noexcept
{
    real.clear();
    imaginary.clear();
}

void SpectrumBuffer::copyFrom (const SpectrumBuffer& other) noexcept
{
    // Copies only the shorter padded length, so arrays of different sizes are never overrun.
    const auto count = std::min (paddedSize(), other.paddedSize());
    std::copy (other.re(), other.re() + count, re());
    std::copy (other.im(), other.im() + count, im());
}
} // namespace fftconvolver
