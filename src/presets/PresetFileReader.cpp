#include "presets/PresetFileReader.h"

#include "parameters/XmlSafety.h"

#include <filesystem>

namespace PresetFileReader
{
namespace
{
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    return std::filesystem::is_regular_file (path, error) && ! error; // follows symbolic links
}
} // namespace

std::unique_ptr<juce::XmlElement> read (const juce::File& file)
{
    if (! isRegularFile (file) || file.getSize() > maxPresetFileBytes)
        return nullptr;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return nullptr;

    // Read one byte past the limit, so a file that grew since the size check is still refused.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) maxPresetFileBytes + 1);
    const auto size = bytes.getSize();
    if ((juce::int64) size > maxPresetFileBytes)
        return nullptr;

    // JUCE's text decoding reads one byte past a file that holds nothing but a
    // byte-order mark; a zero byte after the data keeps that read inside the block.
    const char terminator = 0;
    bytes.append (&terminator, 1);
    return XmlSafety::parse (juce::String::createStringFromData (bytes.getData(), (int) size));
}
} // namespace PresetFileReader
