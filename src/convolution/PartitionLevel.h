#pragma once

#include "convolution/PartitionBins.h"
#include "convolution/BinBuffer.h"
#include "convolution/SteppedRealFFT.h"

#include <cstdint>
#include <vector>

namespace fftconvolver
{
// One level of a non-uniformly partitioned convolver: `count` partitions of N
// samples starting at response offset O (a multiple of N, at least 2N). Each
// time N input samples are complete, the level convolves them over the next N
// samples of audio, in fixed slices proportional to the samples that pass:
// forward transform of 2N points, the products of all partitions with the
// input spectra (a frequency-domain delay line), inverse transform, and the
// overlap-add of the 2N results into the convolver's output ring, where they
// are due from N samples after the block ended onwards.
class PartitionLevel
{
public:
    // The convolver's shared rings (power-of-two lengths): the input holds at
    // least the last 2N samples at index (sample & inputMask); outputs are
    // added to the output at (sample & outputMask), which the convolver reads
    // and clears as they fall due.
    struct Rings
    {
        const float* input = nullptr;
        std::size_t inputMask = 0;
        float* output = nullptr;
        std::size_t outputMask = 0;
    };

    // Allocates: transforms `count` partitions of the response (of `length`
    // samples in all) from `offset` on.
    void prepare (std::size_t partitionSize, std::size_t offset, std::size_t count, const float* response, std::size_t length);

    // audio thread: `clock` samples have entered the convolver since the last
    // reset, always landing on a multiple of the head partition. Runs the
    // level's share of work for the samples up to clock; when a block of N
    // completes, starts on it.
    void advance (std::uint64_t clock, const Rings& rings) noexcept;

    // audio thread: forgets the signal history.
    void reset() noexcept;

    std::size_t partitionSize() const noexcept { return size; }

    template <typename Function>
    void forEachStateRun (Function&& f) const
    {
        if (inputSpectra.count() > 0)
            f (inputSpectra.re (0), 2 * inputSpectra.stride() * inputSpectra.count());
        f (sum.re(), sum.paddedSize());
        f (sum.im(), sum.paddedSize());
    }

private:
    enum class Step { pack, forwardPass, split, clearSum, multiply, merge, inversePass, overlapAdd };

    // A kind of work cut into items of about equal cost.
    struct Stage
    {
        Step step;
        std::size_t pass;   // for the passes
        std::size_t items;
        std::uint64_t cost; // per item, in rough units of one single-precision complex multiply-add
    };

    void runTo (std::uint64_t target, const Rings& rings) noexcept;
    void run (const Stage& stage, std::size_t first, std::size_t last, const Rings& rings) noexcept;
    std::size_t slotForAge (std::size_t age) const noexcept { return (newestSlot + age) % inputSpectra.count(); }

    std::size_t size = 0;       // N
    std::size_t delayBlocks = 0; // O / N - 2: extra age of the input block that meets partition 0
    std::size_t partitions = 0;
    std::size_t binChunks = 0;  // multiply items per partition
    PartitionBins responseSpectra;
    PartitionBins inputSpectra; // ring of partitions + delayBlocks slots
    SpectrumBuffer sum;
    audiofft::SteppedRealFFT transform;
    std::vector<float> unpacked; // one chunk of inverse output
    std::vector<Stage> stages;
    std::uint64_t periodCost = 0;

    // Work in progress, on the block that ended at periodStart.
    std::uint64_t periodStart = 0;
    bool running = false;
    std::size_t newestSlot = 0;
    std::size_t stageIndex = 0, itemIndex = 0;
    std::uint64_t costDone = 0;
};
} // namespace fftconvolver
