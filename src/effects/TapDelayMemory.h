#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <vector>

// The audio a multi-tap delay keeps between blocks: its input, written once
// per block and read by every tap at the tap's own delay, and every tap's
// output, computed ahead of the host's blocks. Both are rings of a power-of-two
// length addressed by absolute sample position, so a run that wraps is two
// copies. Built (allocating) off the audio thread; used on it.
class TapDelayMemory
{
public:
    // A memory for `channels` channels and `taps` taps that keeps enough input for
    // delays up to `longestDelay` samples with blocks up to `longestBlock`
    // samples, and tap outputs up to `longestChunk` samples ahead of a block.
    TapDelayMemory (size_t channels, size_t taps, int longestDelay, int longestBlock, int longestChunk);

    size_t getNumChannels() const noexcept { return channels; }
    // Different for every memory built (an address may be reused by a later one).
    std::uint64_t getGeneration() const noexcept { return generation; }
    // The longest delay (samples) whose input is still kept when a tap reads it.
    int getLongestDelay() const noexcept { return longestDelay; }

    // `count` samples of `source` channel `channel` into the input at `position`.
    void writeInput (size_t channel, std::int64_t position, const float* source, size_t count) noexcept;
    // `count` samples of silence into the input at `position`.
    void clearInput (size_t channel, std::int64_t position, size_t count) noexcept;
    // The input from `position` on, `count` samples, into `destination`.
    void readInput (size_t channel, std::int64_t position, float* destination, size_t count) const noexcept;

    // `count` samples of tap output into the ring of `tap` at `position`.
    void writeOutput (size_t tap, size_t channel, std::int64_t position, const float* source, size_t count) noexcept;
    // destination = the outputs of `taps` (at least one) from `position` on,
    // added in that order, then times `factor` unless it is 1.
    void sumOutputs (const std::vector<size_t>& taps, size_t channel, std::int64_t position, float* destination,
                     size_t count, float factor) const noexcept;

    // A block of `channels` x longestChunk samples for one tap's work.
    juce::dsp::AudioBlock<float> getChunk (size_t count) noexcept;

    // The input ring (inspection while no block runs).
    const juce::AudioBuffer<float>& getInput() const noexcept { return input; }

private:
    const std::uint64_t generation;
    const size_t channels;
    const int longestDelay;
    juce::AudioBuffer<float> input;
    std::vector<juce::AudioBuffer<float>> outputs;
    // Channel c of tap t's output ring at [c * taps + t], so that a sum reads one pointer per tap.
    std::vector<const float*> outputRings;
    juce::AudioBuffer<float> chunk;
    const size_t inputMask, outputMask;
};
