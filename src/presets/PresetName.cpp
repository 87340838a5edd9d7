#include "presets/PresetName.h"

namespace PresetName
{
namespace
{
bool isReservedDeviceName (const juce::String& name)
{
    static const juce::StringArray reserved {
        "CON", "PRN", "AUX", "NUL",
        "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
        "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"
    };
    return reserved.contains (name, false);
}
} // namespace

juce::String sanitise (const juce::String& text)
{
    // Trimmed before the device-name test, so " CON" and "CON" both end up
    // as "CON_" and a rescan never renames a file a second time.
    auto name = text.removeCharacters ("<>:\"/\\|?*").trim();
    if (isReservedDeviceName (name))
        name << "_";
    return name;
}
juce::File fileIn (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name + fileExtension);
}
} // namespace PresetName
