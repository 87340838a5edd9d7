#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fftconvolver
{
// How a non-uniformly partitioned convolver cuts a response: a head of small
// partitions run by a uniform convolver at the host block, then levels of
// partitions that grow by a fixed factor. A level of partition size N starts
// at offset 2N or later, a multiple of N: its input block is complete N
// samples before the earliest output it feeds, so its transforms and products
// can be spread over a whole period of N samples without adding latency.
struct PartitionLayout
{
    struct Level
    {
        std::size_t partitionSize = 0; // N
        std::size_t offset = 0;        // first response sample, a multiple of N and >= 2N
        std::size_t count = 0;         // partitions, the last one possibly partial
    };

    // The head never uses partitions below this: partitions of 1 or 2 samples
    // would cost many times the real-time budget.
    static constexpr std::size_t minimumHeadPartition = 64;
    // Each level's partitions are this many times those of the level before:
    // against 4, one level fewer (two transforms of 2N per N samples saved)
    // outweighs the larger head and levels, measured at blocks 32 to 512.
    static constexpr std::size_t growth = 8;
    // No level uses larger partitions: beyond this the transforms cost more
    // than the products they save for a response of a second or two.
    static constexpr std::size_t maximumPartition = 8192;

    std::size_t headPartition = 0; // B, a power of two
    std::size_t headLength = 0;    // response samples the head covers
    std::vector<Level> levels;

    // The layout for a host block of blockSize samples and a response of
    // `length` samples (after trimming). blockSize 0 gives an empty layout.
    static PartitionLayout choose (std::size_t blockSize, std::size_t length);

    // The longest level's partition size (the head's when there is no level).
    std::size_t longestPeriod() const noexcept;
    // "64 x 16 | 512 x 14 @ 1024 | ...": head size x count, then size x count @ offset per level.
    std::string describe() const;
};
} // namespace fftconvolver
