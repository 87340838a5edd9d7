#pragma once

#include "convolution/Buffer.h"
#include "convolution/FFTConvolver.h"
#include "convolution/PartitionLayout.h"
#include "convolution/PartitionLevel.h"

#include <cstdint>
#include <vector>

namespace fftconvolver
{
// Convolves one channel with one impulse response without added latency,
// with partitions that grow along the response (PartitionLayout): the head
// is a uniform FFTConvolver at the host block; each later level convolves a
// whole block of its larger partitions while the next block arrives, in equal
// slices per sample, so every host block costs about the same. No thread.
class NonUniformConvolver
{
public:
    NonUniformConvolver() = default;
    ~NonUniformConvolver() = default;

    NonUniformConvolver (const NonUniformConvolver&) = delete;
    NonUniformConvolver& operator= (const NonUniformConvolver&) = delete;

    // Loads a response for host blocks of about blockSize samples (allocates;
    // not for the audio thread). The silent tail (below FFTConvolver's
    // threshold) is trimmed first. Returns false, leaving the convolver empty,
    // for a block size of 0; an all-silent response loads as silence.
    bool setResponse (std::size_t blockSize, const float* response, std::size_t length);

    // audio thread: any number of samples, any size every call; output may be the same memory as input.
    void process (const float* input, float* output, std::size_t length) noexcept;

    // Frees everything; the convolver then outputs silence.
    void release();

    // audio thread: forgets the input history, keeps the response.
    void clearHistory() noexcept;

    // The layout in use (empty before a response is loaded).
    const PartitionLayout& getLayout() const noexcept { return layout; }

    // Diagnostics (while no block runs): calls f(values, count) for each run of the signal state.
    template <typename Function>
    void forEachStateRun (Function&& f) const
    {
        head.forEachStateRun (f);
        for (const auto& level : levels)
            level.forEachStateRun (f);
        f (inputRing.data(), inputRing.size());
        f (outputRing.data(), outputRing.size());
    }

private:
    PartitionLayout layout;
    FFTConvolver head;
    std::vector<PartitionLevel> levels;
    Buffer<float> inputRing, outputRing; // shared by the levels
    PartitionLevel::Rings rings;
    std::uint64_t clock = 0; // samples since the last reset
    bool loaded = false;
};
} // namespace fftconvolver
