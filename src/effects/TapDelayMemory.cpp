/*
 * Keeps the input once for all taps, plus each tap's output, in per-channel rings whose lengths
 * are powers of two, so a 64-bit sample position maps to a slot by masking. Every copy into or out
 * of a ring goes through forEachRun, which splits it at the wrap point into at most two contiguous
 * runs. Each memory built takes a new generation number. getChunk lends one scratch block for a
 * tap's chunk.
 */
#include "effects/TapDelayMemory.h"

#include <atomic>

namespace
{
// Pre-incremented in the constructor, so the first memory gets generation 1 and no memory has
// generation 0.
std::atomic<std::uint64_t> memoriesBuilt { 0 };

size_t ringLengthFor (size_t samples) noexcept
{
    // Rounds up so that masking wraps a position: 300 samples gives 512, and 0 gives 1.
    return (size_t) juce::nextPowerOfTwo ((int) juce::jmax ((size_t) 1, samples));
}

// Calls copy (ringOffset, runOffset, runLength) for the one or two runs of a
// ring of length mask + 1 that hold `count` samples from `position` on.
template <typename Copy>
void forEachRun (size_t mask, std::int64_t position, size_t count, Copy&& copy) noexcept
{
    const auto start = (size_t) position & mask;
    // With mask 7, position 13 and count 6: start is 5, the first run is 3 samples at slot 5, and
    // the second run is 3 samples at slot 0 from offset 3. count must not exceed mask + 1.
    const auto first = juce::jmin (count, mask + 1 - start);
    copy (start, (size_t) 0, first);
    if (first < count)
        copy ((size_t) 0, first, count - first);
}
} // namespace

// With longestDelayWanted 1000 and longestBlock 512, the input ring is 2048 samples and
// longestDelay is 1536. A block written at p cannot overwrite input that a delay of up to
// longestDelay still reads.
TapDelayMemory::TapDelayMemory (size_t numChannels, size_t taps, int longestDelayWanted, int longestBlock, int longestChunk)
    : generation (++memoriesBuilt),
      channels (numChannels),
      // The ring keeps a block and the longest delay before it; the rest of the power of two serves longer delays.
      longestDelay ((int) ringLengthFor ((size_t) longestDelayWanted + (size_t) longestBlock) - longestBlock),
      input ((int) numChannels, (int) ringLengthFor ((size_t) longestDelayWanted + (size_t) longestBlock)),
      chunk ((int) numChannels, juce::jmax (1, longestChunk)),
      inputMask ((size_t) input.getNumSamples() - 1),
      outputMask (ringLengthFor ((size_t) longestBlock + (size_t) longestChunk) - 1)
{
    // A JUCE buffer's samples start uninitialised; clearing makes taps read silence before any
    // input is kept.
    input.clear();
    chunk.clear();
    outputs.resize (taps);
    for (auto& output : outputs)
    {
        output.setSize ((int) numChannels, (int) outputMask + 1);
        output.clear();
    }
    // Channel-major, at channel * taps + tap, as sumOutputs indexes them. These pointers into
    // outputs assume outputs is not resized afterwards.
    for (size_t ch = 0; ch < numChannels; ++ch)
        for (auto& output : outputs)
            outputRings.push_back (output.getReadPointer ((int) ch));
}

void TapDelayMemory::writeInput (size_t channel, std::int64_t position, const float* source, size_t count) noexcept
{
    auto* ring = input.getWritePointer ((int) channel);
    forEachRun (inputMask, position, count, [&] (size_t at, size_t offset, size_t length) {
        juce::FloatVectorOperations::copy (ring + at, source + offset, (int) length);
    });
}

void TapDelayMemory::clearInput (size_t channel, std::int64_t position, size_t count) noexcept
{
    auto* ring = input.getWritePointer ((int) channel);
    forEachRun (inputMask, position, count, [&] (size_t at, size_t, size_t length) {
        juce::FloatVectorOperations::clear (ring + at, (int) length);
    });
}

// Positions more than the ring length behind the last write have already been overwritten.
void TapDelayMemory::readInput (size_t channel, std::int64_t position, float* destination, size_t count) const noexcept
{
    const auto* ring = input.getReadPointer ((int) channel);
    forEachRun (inputMask, position, count, [&] (size_t at, size_t offset, size_t length) {
        juce::FloatVectorOperations::copy (destination + offset, ring + at, (int) length);
    });
}

void TapDelayMemory::writeOutput (size_t tap, size_t channel, std::int64_t position, const float* source, size_t count) noexcept
{
    auto* ring = outputs[tap].getWritePointer ((int) channel);
    forEachRun (outputMask, position, count, [&] (size_t at, size_t offset, size_t length) {
        juce::FloatVectorOperations::copy (ring + at, source + offset, (int) length);
    });
}

// Needs at least one tap, since taps[0] is read unguarded.
void TapDelayMemory::sumOutputs (const std::vector<size_t>& taps, size_t channel, std::int64_t position, float* destination,
                                 size_t count, float factor) const noexcept
{
    const auto* rings = outputRings.data() + channel * outputs.size();
    const auto ring = [rings] (size_t tap) -> const float* { return rings[tap]; };
    const auto numTaps = taps.size();

    // One pass in runs of 8 through registers (vector code at -O2), the same
    // additions and the same multiply, in the same order, as one pass per tap.
    forEachRun (outputMask, position, count, [&] (size_t at, size_t offset, size_t length) {
        auto* out = destination + offset;
        constexpr size_t width = 8;
        size_t i = 0;
        // Groups of 8 samples first, then the remainder singly: a run of 20 does two groups, then
        // 4 samples.
        for (; i + width <= length; i += width)
        {
            float sum[width];
            const auto* first = ring (taps[0]) + at + i;
            for (size_t j = 0; j < width; ++j)
                sum[j] = first[j];
            for (size_t k = 1; k < numTaps; ++k)
            {
                const auto* next = ring (taps[k]) + at + i;
                for (size_t j = 0; j < width; ++j)
                    sum[j] += next[j];
            }
            // A factor of 1 skips the multiply; the result is the same either way.
            if (factor != 1.0f)
                for (size_t j = 0; j < width; ++j)
                    sum[j] *= factor;
            for (size_t j = 0; j < width; ++j)
                out[i + j] = sum[j];
        }
        for (; i < length; ++i)
        {
            auto sum = ring (taps[0])[at + i];
            for (size_t k = 1; k < numTaps; ++k)
                sum += ring (taps[k])[at + i];
            out[i] = factor != 1.0f ? sum * factor : sum;
        }
    });
}

juce::dsp::AudioBlock<float> TapDelayMemory::getChunk (size_t count) noexcept
{
    // A request longer than the scratch buffer is shortened to its length.
    return juce::dsp::AudioBlock<float> (chunk).getSubBlock (0, juce::jmin (count, (size_t) chunk.getNumSamples()));
}
