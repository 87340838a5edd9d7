/*
 * Tests the uniformly partitioned FFT convolver against double-precision direct convolution from
 * the shared reference helpers. Each test loads a response with setResponse, which takes a
 * requested block size and reports whether it was accepted. It then streams input through process
 * in calls of cycling sizes. The tests check accuracy, zero delay, partition sizing and tail
 * trimming, silence for unusable responses, clearHistory, and processing without allocation.
 */
#include "convolution/FFTConvolver.h"
#include "AllocationCounter.h"
#include "ConvolutionReference.h"

#include <gtest/gtest.h>

using namespace convolution_reference;
using fftconvolver::FFTConvolver;

namespace
{
// Runs the whole input through the convolver in calls of the given sizes, cycling.
std::vector<float> convolveInCalls (FFTConvolver& convolver, const std::vector<float>& input, std::vector<std::size_t> callSizes)
{
    // Prefilled with 123 so that any sample process leaves unwritten shows up as a large error.
    std::vector<float> output (input.size(), 123.0f);
    std::size_t done = 0, call = 0;
    while (done < input.size())
    {
        // Call sizes repeat in order and the last call is cut to what remains; for example, 1000
        // samples in calls of 64 end with a call of 40.
        const auto count = std::min (callSizes[call++ % callSizes.size()], input.size() - done);
        convolver.process (input.data() + done, output.data() + done, count);
        done += count;
    }
    return output;
}

struct ResponseCase
{
    const char* name;
    std::size_t blockSize;
    std::vector<float> response;
    std::size_t inputLength; // of nonzero input; the output runs until the convolution ends
    std::vector<std::size_t> callSizes;
};

std::vector<float> unitImpulse (std::size_t length)
{
    std::vector<float> h (length, 0.0f);
    h[0] = 1.0f;
    return h;
}
} // namespace

// Relative RMS error of the whole output stream against direct convolution
// in double precision: float spectra and samples give about 1e-7, a wrong
// partition or a lost overlap gives 1e-2 or worse.
TEST (FFTConvolver, MatchesDirectConvolution)
{
    const std::vector<ResponseCase> cases {
        { "unit impulse", 64, unitImpulse (1), 1000, { 64 } },
        { "unit impulse, odd calls", 64, unitImpulse (200), 1000, { 1, 13, 100, 64 } },
        { "single sample 0.5", 128, { 0.5f }, 700, { 128, 5 } },
        { "random, 1 sample", 32, noise (1, 1), 300, { 32 } },
        { "random, B samples", 256, noise (256, 2), 1500, { 256 } },
        { "random, 3B + 1 samples", 256, noise (3 * 256 + 1, 3), 1500, { 100, 256, 31 } },
        { "random, 3B + 1 samples, B = 1", 1, noise (4, 4), 50, { 1, 3 } },
        { "random, 66002 samples", 512, noise (66002, 5, 0.05f), 300, { 512, 37 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FFTConvolver convolver;
        ASSERT_TRUE (convolver.setResponse (c.blockSize, c.response.data(), c.response.size()));

        auto input = noise (c.inputLength, 11);
        // Padding the input with the response length plus two blocks lets the whole tail come out;
        // the first case gives 1000 + 1 + 2 × 64 = 1129 samples.
        const auto outputLength = c.inputLength + c.response.size() + 2 * c.blockSize;
        input.resize (outputLength, 0.0f);
        const auto output = convolveInCalls (convolver, input, c.callSizes);
        const auto expected = directConvolution (input, c.response, outputLength);

        const auto error = relativeRmsError (output, expected);
        EXPECT_LT (error, 1e-5);
        if (error >= 1e-5)
            writeCsv (std::string ("FFTConvolver_") + c.name, output, expected);
    }
}

TEST (FFTConvolver, UnitImpulsePassesInputSampleForSample)
{
    FFTConvolver convolver;
    const auto h = unitImpulse (1);
    ASSERT_TRUE (convolver.setResponse (16, h.data(), h.size()));
    const auto input = noise (500, 21);
    const auto output = convolveInCalls (convolver, input, { 16, 3, 40 });
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (output[i], input[i], 1e-6f) << "sample " << i;
}

TEST (FFTConvolver, ImpulseReproducesEverySegmentOfTheResponseWithoutDelay)
{
    constexpr std::size_t blockSize = 64;
    const auto h = noise (3 * blockSize + 1, 31);
    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setResponse (blockSize, h.data(), h.size()));
    // 193 samples in 64-sample partitions need four partitions, the last holding a single sample.
    EXPECT_EQ (convolver.getPartitionCount(), 4u);

    // One spare block after the response checks that nothing follows it. Because output[i] must
    // match h[i] from i = 0, the convolver may add no delay.
    std::vector<float> input (h.size() + blockSize, 0.0f);
    input[0] = 1.0f;
    const auto output = convolveInCalls (convolver, input, { blockSize });
    for (std::size_t i = 0; i < h.size(); ++i)
        ASSERT_NEAR (output[i], h[i], 1e-6f) << "sample " << i;
    for (std::size_t i = h.size(); i < input.size(); ++i)
        ASSERT_NEAR (output[i], 0.0f, 1e-6f) << "sample " << i;
}

TEST (FFTConvolver, PartitionsUsePowerOfTwoBlocksAndTrimTheSilentTail)
{
    struct Case { std::size_t requested, partition, length, quietTail, partitions; };
    // A requested size rounds up to a power of two, so 300 becomes 512, and the count is the
    // trimmed length over the partition, rounded up: 2000 / 512 gives 4 and 513 / 512 gives 2. In
    // the fourth case, the 100 samples below 1e-6 are trimmed, leaving 192 samples and 3
    // partitions. The fifth case keeps its final 1.1e-6 sample and needs 4.
    for (auto c : { Case { 300, 512, 2000, 0, 4 },
                    Case { 512, 512, 513, 0, 2 },
                    Case { 1, 1, 5, 0, 5 },
                    Case { 64, 64, 3 * 64 + 100, 100, 3 },
                    Case { 64, 64, 3 * 64 + 1, 0, 4 } })
    {
        SCOPED_TRACE (::testing::Message() << "requested " << c.requested << ", length " << c.length);
        auto h = noise (c.length, 41);
        for (std::size_t i = c.length - c.quietTail; i < c.length; ++i)
            h[i] = (i % 2 == 0 ? 9.0e-7f : -9.9e-7f);
        if (c.quietTail == 0)
            h.back() = 1.1e-6f; // just above the threshold: kept

        FFTConvolver convolver;
        ASSERT_TRUE (convolver.setResponse (c.requested, h.data(), h.size()));
        EXPECT_EQ (convolver.getPartitionSize(), c.partition);
        // The FFT size must be exactly twice the partition size.
        EXPECT_EQ (convolver.getFFTSize(), 2 * c.partition);
        EXPECT_EQ (convolver.getPartitionCount(), c.partitions);
    }
}

TEST (FFTConvolver, CallSizesDoNotChangeTheOutputStream)
{
    const auto h = noise (1500, 51);
    const auto input = noise (608, 52);
    FFTConvolver whole, pieces;
    ASSERT_TRUE (whole.setResponse (512, h.data(), h.size()));
    ASSERT_TRUE (pieces.setResponse (512, h.data(), h.size()));

    const auto oneCall = convolveInCalls (whole, input, { 608 });
    // 1 + 7 + 600 = 608 samples, the same stream as the single call, but split both within and
    // across 512-sample blocks.
    const auto threeCalls = convolveInCalls (pieces, input, { 1, 7, 600 });
    // Partial blocks are transformed more often, so float rounding differs slightly.
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (threeCalls[i], oneCall[i], 2e-5f) << "sample " << i;
    EXPECT_LT (relativeRmsError (threeCalls, directConvolution (input, h, input.size())), 1e-5);
}

TEST (FFTConvolver, UnusableResponsesGiveSilence)
{
    const auto input = noise (300, 61);
    const std::vector<float> quiet (100, 5e-7f);
    const auto h = noise (100, 62);

    // A zero block size is rejected. A response whose every sample is under the trim level is
    // accepted but leaves no partitions, and so is an empty one. Each case must still write exact
    // zeros rather than leave the input in place.
    struct Case { const char* name; std::size_t blockSize; const std::vector<float>* response; bool accepted; };
    for (auto c : { Case { "block size 0", 0, &h, false },
                    Case { "all below the threshold", 64, &quiet, true },
                    Case { "empty", 64, nullptr, true } })
    {
        SCOPED_TRACE (c.name);
        FFTConvolver convolver;
        const float* samples = c.response != nullptr ? c.response->data() : nullptr;
        const std::size_t length = c.response != nullptr ? c.response->size() : 0;
        EXPECT_EQ (convolver.setResponse (c.blockSize, samples, length), c.accepted);
        EXPECT_EQ (convolver.getPartitionCount(), 0u);
        for (auto v : convolveInCalls (convolver, input, { 64, 7 }))
            ASSERT_EQ (v, 0.0f);
    }

    FFTConvolver released;
    ASSERT_TRUE (released.setResponse (64, h.data(), h.size()));
    // Calling release after a good load must also fall back to exact silence.
    released.release();
    for (auto v : convolveInCalls (released, input, { 64 }))
        ASSERT_EQ (v, 0.0f);
}

TEST (FFTConvolver, ClearHistoryForgetsInputButKeepsResponse)
{
    const auto h = noise (700, 71);
    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setResponse (128, h.data(), h.size()));

    // Stop mid-block, with history in every part of the state.
    convolveInCalls (convolver, noise (1000, 72), { 128, 50 });
    // The earlier stream ends 1000 - 896 = 104 samples into a 128-sample block. After clearing, an
    // impulse must give the response alone, as if nothing had played before.
    convolver.clearHistory();

    std::vector<float> input (1200, 0.0f);
    input[0] = 1.0f;
    const auto output = convolveInCalls (convolver, input, { 128 });
    EXPECT_LT (relativeRmsError (output, directConvolution (input, h, input.size())), 1e-5);
}

TEST (FFTConvolver, ProcessingAllocatesNothing)
{
    const auto h = noise (5000, 81);
    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setResponse (256, h.data(), h.size()));
    std::vector<float> buffer (1000, 0.25f);
    // This call comes before the counter starts. Only the calls below must allocate nothing,
    // including in-place calls longer than the block and a clearHistory.
    convolver.process (buffer.data(), buffer.data(), 256);

    ScopedAllocationCounter counter;
    for (auto size : { 256, 1, 700, 1000, 33 })
        convolver.process (buffer.data(), buffer.data(), (std::size_t) size);
    convolver.clearHistory();
    convolver.process (buffer.data(), buffer.data(), 100);
    EXPECT_EQ (counter.getCount(), 0u);
}
