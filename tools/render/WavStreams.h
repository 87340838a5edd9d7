#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A WAV writer on `file`, or null when the file cannot be opened. A file that
// exists already is replaced (a file stream alone would append to it).
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int channels, int bits);

// A stage that looks `latency` samples ahead puts each sample out that much
// later. Fed `latency` samples past the end of its input, with the first
// `latency` samples of its output dropped, it writes a file time-aligned with
// the input and complete. Of the block that starts at `position` and holds
// `length` samples, this many at its front are dropped.
inline int leadingSamplesToDrop (juce::int64 position, int length, int latency)
{
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, (juce::int64) latency - position);
}
