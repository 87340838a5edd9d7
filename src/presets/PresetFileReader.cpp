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
    if ((juce::int64) bytes.getSize() > maxPresetFileBytes)
        return nullptr;

    return XmlSafety::parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}
} // namespace PresetFileReader
