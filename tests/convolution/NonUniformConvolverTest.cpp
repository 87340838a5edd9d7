#include "convolution/NonUniformConvolver.h"
#include "AllocationCounter.h"
#include "ConvolutionReference.h"

#include <gtest/gtest.h>

#include <map>

using namespace convolution_reference;
using fftconvolver::NonUniformConvolver;
using fftconvolver::PartitionLayout;

namespace
{
// Runs the whole input through the convolver in place, with call sizes from `nextCall`.
template <typename NextCall>
std::vector<float> convolveInCalls (NonUniformConvolver& convolver, const std::vector<float>& input, NextCall&& nextCall)
{
    std::vector<float> buffer = input;
    std::size_t done = 0;
    while (done < buffer.size())
    {
        const auto count = std::min (std::max<std::size_t> (nextCall(), 1), buffer.size() - done);
        convolver.process (buffer.data() + done, buffer.data() + done, count);
        done += count;
    }
    return buffer;
}

std::vector<float> convolveInBlocks (NonUniformConvolver& convolver, const std::vector<float>& input, std::size_t block)
{
    return convolveInCalls (convolver, input, [block] { return block; });
}

// A room-like response: noise under an exponential decay, so its partitions
// differ and its tail keeps mattering.
std::vector<float> decayingNoise (std::size_t length, unsigned seed)
{
    auto h = noise (length, seed, 0.5f);
    for (std::size_t i = 0; i < length; ++i)
        h[i] *= (float) std::exp (-3.0 * (double) i / (double) std::max<std::size_t> (length, 1)) + 0.01f;
    return h;
}
} // namespace

// Every layout invariant the zero-latency scheduling relies on: the head is
// a power of two >= 64 and >= the block; each level starts at twice its
// partition size or later, on a multiple of it; the parts are contiguous and
// cover the response exactly.
TEST (PartitionLayout, LevelsStartLateEnoughToSpreadTheirWork)
{
    for (std::size_t block : { 1, 32, 64, 100, 512, 1024, 4096 })
        for (std::size_t length : { 1, 63, 64, 65, 4096, 66002 })
        {
            SCOPED_TRACE (std::to_string (block) + " / " + std::to_string (length));
            const auto layout = PartitionLayout::choose (block, length);
            const auto head = layout.headPartition;
            EXPECT_GE (head, std::max<std::size_t> (block, 64));
            EXPECT_EQ (head & (head - 1), 0u);
            auto covered = layout.headLength;
            for (const auto& level : layout.levels)
            {
                EXPECT_EQ (level.offset, covered);
                EXPECT_EQ (level.offset % level.partitionSize, 0u);
                EXPECT_GE (level.offset, 2 * level.partitionSize);
                EXPECT_LE (level.partitionSize, PartitionLayout::maximumPartition);
                covered = level.offset + level.count * level.partitionSize;
            }
            EXPECT_GE (covered, length);
            EXPECT_LT (covered - length, layout.levels.empty() ? 1 : layout.levels.back().partitionSize);
        }

    // The reverb's response at the usual host blocks.
    EXPECT_EQ (PartitionLayout::choose (32, 66002).describe(), "64 x 16 | 512 x 14 @ 1024 | 4096 x 15 @ 8192");
    EXPECT_EQ (PartitionLayout::choose (512, 66002).describe(), "512 x 16 | 4096 x 15 @ 8192");
    EXPECT_EQ (PartitionLayout::choose (4096, 66002).describe(), "4096 x 17");
    EXPECT_TRUE (PartitionLayout::choose (0, 66002).levels.empty());
}

// Relative RMS error of the whole output stream against direct convolution
// in double precision, for every response length and host block the issue
// of partition boundaries depends on, with constant and random call sizes
// (random ones up to three times the block, so calls outrun the prepared
// size). Float spectra give about 1e-7; a misplaced partition, a lost
// overlap or a level running late gives 1e-2 or worse.
TEST (NonUniformConvolver, MatchesDirectConvolution)
{
    // A burst of noise, then silence until the convolution ends.
    constexpr std::size_t burst = 6000;
    std::map<std::size_t, std::vector<double>> references;
    std::map<std::size_t, std::vector<float>> inputs, responses;
    for (std::size_t length : { 1, 63, 64, 65, 4096, 66002 })
    {
        responses[length] = decayingNoise (length, (unsigned) length);
        auto input = noise (burst, 7);
        input.resize (burst + length + 8192, 0.0f);
        references[length] = directConvolution (input, responses[length], input.size());
        inputs[length] = std::move (input);
    }

    for (const auto& [length, h] : responses)
        for (std::size_t block : { 1, 32, 64, 100, 512, 4096 })
            for (bool randomCalls : { false, true })
            {
                const auto name = std::to_string (length) + "_block" + std::to_string (block) + (randomCalls ? "_random" : "");
                SCOPED_TRACE (name);
                NonUniformConvolver convolver;
                ASSERT_TRUE (convolver.setResponse (block, h.data(), h.size()));

                std::mt19937 rng ((unsigned) (length + block));
                std::uniform_int_distribution<std::size_t> callSize (1, 3 * block);
                const auto output = randomCalls ? convolveInCalls (convolver, inputs[length], [&] { return callSize (rng); })
                                                : convolveInBlocks (convolver, inputs[length], block);

                const auto& expected = references[length];
                const auto error = relativeRmsError (output, expected);
                EXPECT_LT (error, 1e-5);
                // Zero latency: the first input sample is in the first output
                // sample (x[0] h[0] is about 0.1 here; a late output would be 0).
                EXPECT_NEAR (output[0], expected[0], 1e-5);
                if (error >= 1e-5)
                    writeCsv ("NonUniformConvolver_" + name, output, expected);
            }
}

// An impulse at the input reproduces the response sample for sample across
// every part of the layout: a level that starts a block late leaves a gap,
// one that overlaps the head doubles the response, one a sample off shows as
// a step. Checked in a window around each partition boundary, with the
// impulse placed off the block grid.
TEST (NonUniformConvolver, ImpulseReproducesResponseAcrossEveryPartitionBoundary)
{
    const auto h = decayingNoise (66002, 3);
    constexpr std::size_t impulseAt = 37, window = 16;
    for (std::size_t block : { 32, 64, 100, 512 })
    {
        SCOPED_TRACE (block);
        NonUniformConvolver convolver;
        ASSERT_TRUE (convolver.setResponse (block, h.data(), h.size()));
        std::vector<float> input (impulseAt + h.size() + 8192, 0.0f);
        input[impulseAt] = 1.0f;
        const auto output = convolveInBlocks (convolver, input, block);

        const auto& layout = convolver.getLayout();
        std::vector<std::size_t> boundaries;
        for (std::size_t b = layout.headPartition; b < layout.headLength; b += layout.headPartition)
            boundaries.push_back (b);
        for (const auto& level : layout.levels)
            for (std::size_t i = 0; i < level.count; ++i)
                boundaries.push_back (level.offset + i * level.partitionSize);

        for (auto boundary : boundaries)
            for (auto n = boundary - window; n < std::min (boundary + window, h.size()); ++n)
                ASSERT_NEAR (output[impulseAt + n], h[n], 1e-5) << "response sample " << n;
        for (auto n = impulseAt + h.size(); n < output.size(); ++n)
            ASSERT_NEAR (output[n], 0.0f, 1e-5) << "after the response, sample " << n;
        // Before the impulse only the transforms' rounding (about 1e-8).
        for (std::size_t n = 0; n < impulseAt; ++n)
            ASSERT_NEAR (output[n], 0.0f, 1e-6);
    }
}

// After clearHistory (as the reverb does on bypass), nothing of the earlier
// signal returns, even when the larger levels were half-way through their
// work: the output equals the convolution of the new signal alone. Cleared
// at several points of the longest period.
TEST (NonUniformConvolver, ClearHistoryThenResumeReturnsNoEarlierAudio)
{
    const auto h = decayingNoise (20000, 5);
    const auto loud = noise (9000, 8, 1.0f);
    auto quiet = noise (3000, 9, 0.01f);
    quiet.resize (3000 + h.size() + 8192, 0.0f);
    const auto expected = directConvolution (quiet, h, quiet.size());

    for (std::size_t loudLength : { 64 * 3, 4096 + 64 * 17, 9000 })
    {
        SCOPED_TRACE (loudLength);
        NonUniformConvolver convolver;
        ASSERT_TRUE (convolver.setResponse (64, h.data(), h.size()));
        convolveInBlocks (convolver, std::vector<float> (loud.begin(), loud.begin() + (std::ptrdiff_t) loudLength), 64);
        convolver.clearHistory();
        const auto output = convolveInBlocks (convolver, quiet, 64);
        EXPECT_LT (relativeRmsError (output, expected), 1e-5);
    }
}

// Loading again for another block size rebuilds the layout and still convolves exactly.
TEST (NonUniformConvolver, NewBlockSizeRebuildsTheLayout)
{
    const auto h = decayingNoise (30000, 6);
    auto input = noise (2000, 10);
    input.resize (2000 + h.size() + 8192, 0.0f);
    const auto expected = directConvolution (input, h, input.size());

    NonUniformConvolver convolver;
    ASSERT_TRUE (convolver.setResponse (64, h.data(), h.size()));
    convolveInBlocks (convolver, noise (5000, 12), 64);
    EXPECT_EQ (convolver.getLayout().headPartition, 64u);

    ASSERT_TRUE (convolver.setResponse (512, h.data(), h.size()));
    EXPECT_EQ (convolver.getLayout().headPartition, 512u);
    EXPECT_LT (relativeRmsError (convolveInBlocks (convolver, input, 512), expected), 1e-5);
}

TEST (NonUniformConvolver, UnusableResponsesGiveSilenceOrFalse)
{
    NonUniformConvolver convolver;
    const std::vector<float> silent (500, 1e-7f);
    EXPECT_FALSE (convolver.setResponse (0, silent.data(), silent.size()));
    EXPECT_TRUE (convolver.setResponse (64, silent.data(), silent.size()));
    std::vector<float> buffer (300, 0.5f);
    convolver.process (buffer.data(), buffer.data(), buffer.size());
    EXPECT_EQ (*std::max_element (buffer.begin(), buffer.end()), 0.0f);
}

TEST (NonUniformConvolver, ProcessingAllocatesNothing)
{
    const auto h = decayingNoise (66002, 13);
    NonUniformConvolver convolver;
    ASSERT_TRUE (convolver.setResponse (32, h.data(), h.size()));
    std::vector<float> buffer (5000, 0.25f);
    convolver.process (buffer.data(), buffer.data(), 32);

    ScopedAllocationCounter counter;
    for (int round = 0; round < 20; ++round)
        for (auto size : { 32, 1, 700, 5000, 33 })
            convolver.process (buffer.data(), buffer.data(), (std::size_t) size);
    convolver.clearHistory();
    convolver.process (buffer.data(), buffer.data(), 100);
    EXPECT_EQ (counter.getCount(), 0u);
}
