#pragma once

#include "convolution/OouraFFT.h"

#include <vector>

namespace audiofft
{
// The real FFT of OouraFFT (same tables, kernels, packing and scaling) cut
// into slices that may run in different calls: pack, each complex pass and
// the split of a forward transform, the merge, each pass and the unpack of
// an inverse one. A large transform can then be spread over many audio
// blocks. The slices of one transform must run in order, and one transform
// must end before the next begins: they share the working arrays.
class SteppedRealFFT
{
public:
    // Prepares N points, N a power of two >= 8 (allocates).
    void setSize (std::size_t size);
    std::size_t getSize() const noexcept { return tables.getSize(); }

    // Items of each slice kind.
    std::size_t packPairs() const noexcept { return half / 2; }  // sample pairs of the N/2 input samples
    std::size_t passCount() const noexcept { return passes.size(); }
    std::size_t passButterflies (std::size_t pass) const noexcept { return passes[pass].butterflies; }
    std::size_t binPairs() const noexcept { return half / 2 + 1; } // k = 0 .. N/4 of split and merge
    std::size_t unpackPairs() const noexcept { return half; }     // sample pairs of the N outputs

    // Forward transform of N/2 samples zero-padded to N:
    // pairs first .. last - 1 of the samples (whose start is given);
    void pack (const float* samples, std::size_t first, std::size_t last) noexcept;
    // butterflies first .. last - 1 of complex pass `pass`;
    void runPass (std::size_t pass, bool forward, std::size_t first, std::size_t last) noexcept;
    // bin pairs first .. last - 1 of the spectrum (bins 0 .. N/2) into re/im.
    void split (float* re, float* im, std::size_t first, std::size_t last) const noexcept;

    // Inverse transform: bin pairs first .. last - 1 of a spectrum, then the
    // passes, then the sample pairs first .. last - 1 of the N outputs
    // (scaled by 1/N) into destination[0 .. 2 (last - first)).
    void merge (const float* re, const float* im, std::size_t first, std::size_t last) noexcept;
    void unpack (float* destination, std::size_t first, std::size_t last) const noexcept;

private:
    struct Pass
    {
        std::size_t twiddleOffset, m, stride, butterflies;
        bool radix2;
    };

    // Pass k reads array k mod 2 and writes the other; the result lies in array (passCount) mod 2.
    const double* resultRe() const noexcept { return passes.size() % 2 == 0 ? re0.data() : re1.data(); }
    const double* resultIm() const noexcept { return passes.size() % 2 == 0 ? im0.data() : im1.data(); }

    OouraFFT tables;
    std::size_t half = 0;
    std::vector<Pass> passes;
    std::vector<double> re0, im0, re1, im1;
    const FFTKernels* kernels = &fftKernels();
};
} // namespace audiofft
