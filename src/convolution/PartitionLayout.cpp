#include "convolution/PartitionLayout.h"

#include <algorithm>

namespace fftconvolver
{
PartitionLayout PartitionLayout::choose (std::size_t blockSize, std::size_t length)
{
    PartitionLayout layout;
    if (blockSize == 0)
        return layout;

    std::size_t head = 1;
    while (head < std::max (blockSize, minimumHeadPartition))
        head *= 2;
    layout.headPartition = head;

    // Each part runs until the next, larger partition may start (at twice its
    // size), or to the end of the response when no larger partition is allowed.
    std::size_t size = head;
    std::size_t start = 0;
    for (;;)
    {
        const auto next = size * growth;
        const auto end = next > maximumPartition ? length : std::min (length, 2 * next);
        if (size == head)
            layout.headLength = end;
        else if (end > start)
            layout.levels.push_back ({ size, start, (end - start + size - 1) / size });

        if (end >= length)
            break;
        start = end;
        size = next;
    }
    return layout;
}

std::size_t PartitionLayout::longestPeriod() const noexcept
{
    return levels.empty() ? headPartition : levels.back().partitionSize;
}

std::string PartitionLayout::describe() const
{
    std::string text = std::to_string (headPartition) + " x " + std::to_string ((headLength + headPartition - 1) / std::max<std::size_t> (headPartition, 1));
    for (const auto& level : levels)
        text += " | " + std::to_string (level.partitionSize) + " x " + std::to_string (level.count) + " @ " + std::to_string (level.offset);
    return text;
}
} // namespace fftconvolver
