#include "convolution/NonUniformConvolver.h"

#include <algorithm>
#include <cmath>

namespace fftconvolver
{
bool NonUniformConvolver::setResponse (std::size_t blockSize, const float* response, std::size_t length)
{
    release();
    if (blockSize == 0)
        return false;

    while (length > 0 && std::fabs (response[length - 1]) < FFTConvolver::trimThreshold)
        --length;
    if (length == 0)
        return true;

    layout = PartitionLayout::choose (blockSize, length);
    head.setResponse (layout.headPartition, response, layout.headLength);

    if (! layout.levels.empty())
    {
        // Input: a level reads its last complete block while the next one
        // arrives, 2N samples at most. Output: a level adds 2N samples from N
        // ahead of the present; 4N covers them and the present.
        const auto longest = layout.longestPeriod();
        inputRing.resize (2 * longest);
        outputRing.resize (4 * longest);
        rings = { inputRing.data(), inputRing.size() - 1, outputRing.data(), outputRing.size() - 1 };

        levels = std::vector<PartitionLevel> (layout.levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i)
        {
            const auto& part = layout.levels[i];
            levels[i].prepare (part.partitionSize, part.offset, part.count, response, length);
        }
    }

    clock = 0;
    loaded = true;
    return true;
}

void NonUniformConvolver::process (const float* input, float* output, std::size_t length) noexcept
{
    if (! loaded)
    {
        std::fill (output, output + length, 0.0f);
        return;
    }
    if (levels.empty())
    {
        head.process (input, output, length);
        return;
    }

    const auto headPartition = layout.headPartition;
    std::size_t processed = 0;
    while (processed < length)
    {
        // Chunks end on every multiple of the head partition, where levels may complete a block.
        const auto count = std::min (length - processed, headPartition - (std::size_t) (clock % headPartition));
        const float* in = input + processed;
        float* out = output + processed;

        // Before the head writes: output may be the same memory as input.
        for (std::size_t k = 0; k < count; ++k)
            inputRing[(std::size_t) (clock + k) & rings.inputMask] = in[k];

        head.process (in, out, count);

        for (std::size_t k = 0; k < count; ++k)
        {
            auto& due = outputRing[(std::size_t) (clock + k) & rings.outputMask];
            out[k] += due;
            due = 0.0f;
        }

        clock += count;
        for (auto& level : levels)
            level.advance (clock, rings);
        processed += count;
    }
}

void NonUniformConvolver::release()
{
    layout = {};
    head.release();
    levels = std::vector<PartitionLevel>();
    inputRing.resize (0);
    outputRing.resize (0);
    rings = {};
    clock = 0;
    loaded = false;
}

void NonUniformConvolver::clearHistory() noexcept
{
    head.clearHistory();
    for (auto& level : levels)
        level.reset();
    inputRing.clear();
    outputRing.clear();
    clock = 0;
}
} // namespace fftconvolver
