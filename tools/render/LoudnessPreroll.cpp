/*
 * Plays a looped stretch of the input and then silence through the processor, throwing the output
 * away, so that its loudness stages have settled before the real render.
 */
#include "LoudnessPreroll.h"

namespace LoudnessPreroll
{
bool run (juce::AudioProcessor& processor, double sampleRate, int channels, int blockSize, juce::int64 inputLength,
          juce::int64 silence, const Reader& read, const std::atomic<bool>* stop)
{
    // Rounded up to whole samples; for example, 11 s at 48000 Hz gives 528000. The modulo below
    // needs inputLength above 0.
    const auto heard = (juce::int64) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 done = 0; done < heard + silence; done += blockSize)
    {
        if (stop != nullptr && stop->load (std::memory_order_relaxed))
            return false;
        const auto length = (int) juce::jmin ((juce::int64) blockSize, heard + silence - done);
        block.setSize (channels, length, false, false, true);
        block.clear();
        // Block by block through the input, wrapping to its start, up to `heard`.
        for (int filled = 0; filled < length && done + filled < heard;)
        {
            // The modulo wraps back to the input's start. part is bounded by the room left in the
            // block, the input's end and `heard`, so no read crosses the end of the input; for
            // example, an input of 100000 samples and done + filled of 130000 reads from 30000.
            const auto position = (done + filled) % inputLength;
            const auto part = (int) juce::jmin ((juce::int64) (length - filled), inputLength - position, heard - done - filled);
            // The view refers to the block's own channels from `filled` on, so `read` writes into
            // place without copying.
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), channels, filled, part);
            read (view, part, position);
            filled += part;
        }
        processor.processBlock (block, midi);
    }
    return true;
}
} // namespace LoudnessPreroll
