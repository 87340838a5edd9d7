#pragma once

#include <juce_core/juce_core.h>

// The rule that turns a typed preset name into one that is safe as a file
// name in the preset folder, on every platform the plug-in runs on.
namespace PresetName
{
// Extension of every user preset file.
inline constexpr const char* fileExtension = ".preset";

// Removes < > : " / \ | ? * and white space at both ends, then appends "_" to
// a name Windows reserves for devices (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// case-sensitive). Applying it twice changes nothing more.
juce::String sanitise (const juce::String& text);

// folder / name + ".preset", with the name taken literally: unlike
// juce::File::getChildFile, a leading "~" or ".." never makes it a path
// outside the folder.
juce::File fileIn (const juce::File& folder, const juce::String& name);
} // namespace PresetName
