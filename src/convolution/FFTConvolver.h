#pragma once

#include "convolution/Buffer.h"
#include "convolution/OouraFFT.h"
#include "convolution/PartitionBins.h"
#include "convolution/BinBuffer.h"

namespace fftconvolver
{
// Convolves one channel with one impulse response, block by block, with no
// added latency (uniformly partitioned overlap-add). The response is cut
// into P segments of B samples (B a power of two), each transformed once;
// every call re-transforms the part of the current block filled so far, so
// output sample n already contains input sample n of the same call.
class FFTConvolver
{
public:
    // Responses are trimmed from the end while their magnitude is below this.
    static constexpr float trimThreshold = 1e-6f;

    FFTConvolver() = default;
    virtual ~FFTConvolver() { release(); }

    FFTConvolver (const FFTConvolver&) = delete;
    FFTConvolver& operator= (const FFTConvolver&) = delete;

    // Loads a response (allocates; not for the audio thread). Returns false,
    // leaving the convolver empty, for a block size of 0. A response that is
    // empty once its silent tail is trimmed loads as silence and returns true.
    bool setResponse (std::size_t blockSize, const float* response, std::size_t length);

    // audio thread: any number of samples; output may be the same memory as input.
    void process (const float* input, float* output, std::size_t length) noexcept;

    // Frees everything; the convolver then outputs silence.
    void release();

    // audio thread: forgets the input history, keeps the response.
    void clearHistory() noexcept;

    std::size_t getPartitionSize() const noexcept { return partitionSize; }
    std::size_t getFFTSize() const noexcept { return fftSize; }
    std::size_t getPartitionCount() const noexcept { return partitionCount; }

    // Diagnostics (while no block runs): calls f(values, count) for each run of
    // the signal state: input spectra, running sums, overlap, pending input.
    template <typename Function>
    void forEachStateRun (Function&& f) const
    {
        // Spectrum i's real and imaginary rows lie back to back, so all of them are one run.
        if (inputSpectra.count() > 0)
            f (inputSpectra.re (0), 2 * inputSpectra.stride() * inputSpectra.count());
        for (const auto* spectrum : { &tailSum, &outputSpectrum })
        {
            f (spectrum->re(), spectrum->paddedSize());
            f (spectrum->im(), spectrum->paddedSize());
        }
        f (overlapTail.data(), overlapTail.size());
        f (pendingInput.data(), pendingInput.size());
    }

private:
    std::size_t partitionSize = 0; // B
    std::size_t fftSize = 0;       // 2B
    std::size_t partitionCount = 0; // P
    std::size_t binCount = 0;      // B + 1

    PartitionBins inputSpectra;    // spectra of the P most recent input blocks, a ring
    PartitionBins responseSpectra; // spectra of the response segments
    Buffer<float> workBuffer;      // 2B samples
    audiofft::OouraFFT transform;
    SpectrumBuffer tailSum;        // products of segments 1 .. P-1, once per block
    SpectrumBuffer outputSpectrum;
    Buffer<float> overlapTail;     // second half of the previous block's inverse transform
    std::size_t newestIndex = 0;   // ring slot of the newest input spectrum
    Buffer<float> pendingInput;    // the block being filled
    std::size_t pendingCount = 0;
};
} // namespace fftconvolver
