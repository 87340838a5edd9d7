/*
 * Sizes a row of spectra, each a padded real run followed by a padded imaginary run, in one
 * storage block.
 */
#include "convolution/PartitionBins.h"

#include "convolution/BinBuffer.h"

namespace fftconvolver
{
void PartitionBins::resize (std::size_t newSpectra, std::size_t binsPerSpectrum)
{
    spectra = newSpectra;
    binCount = binsPerSpectrum;
    rowLength = SpectrumBuffer::padded (binsPerSpectrum);
    storage.resize (2 * rowLength * newSpectra);
}
} // namespace fftconvolver
