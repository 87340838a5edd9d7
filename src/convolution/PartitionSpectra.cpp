/*
 * Sizes a row of equally long spectra, each stored as a padded real run followed by a padded
 * imaginary run, in one storage block.
 */
#include "convolution/PartitionSpectra.h"

#include "convolution/SpectrumBuffer.h"

namespace fftconvolver
{
void PartitionSpectra::resize (std::size_t newSpectra, std::size_t binsPerSpectrum)
{
    spectra = newSpectra;
    binCount = binsPerSpectrum;
    rowLength = SpectrumBuffer::padded (binsPerSpectrum);
    storage.resize (2 * rowLength * newSpectra);
}
} // namespace fftconvolver
