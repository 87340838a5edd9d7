#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads a user preset file defensively: only regular files (never a FIFO or a
// device that would block or never end), only up to a size no preset file
// comes near, and only through the nesting guard in front of JUCE's parser.
namespace PresetFileReader
{
// A preset file is well under 1 KiB; anything past 1 MiB is not one of ours.
constexpr juce::int64 maxPresetFileBytes = 1 << 20;

// The parsed document, or null when the file is not a readable, well-formed preset document.
std::unique_ptr<juce::XmlElement> read (const juce::File& file);
} // namespace PresetFileReader
