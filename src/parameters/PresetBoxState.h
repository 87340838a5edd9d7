#pragma once

#include <juce_core/juce_core.h>

// The preset box's part of the host state: its user preset folder and the
// current preset's name. The processor keeps it, so it is saved and restored
// whether or not the editor is open.
struct PresetBoxState
{
    juce::String folder;
    juce::String presetName;

    bool isEmpty() const noexcept { return folder.isEmpty(); }
    bool operator== (const PresetBoxState& other) const noexcept
    {
        return folder == other.folder && presetName == other.presetName;
    }

    // Writes the "PresetHandler" element of the state under root.
    void writeTo (juce::XmlElement& root) const;
    // Reads it from root; false (and this unchanged) when root has none. A
    // missing or empty folder, or a missing preset name, leaves that part unchanged.
    bool readFrom (const juce::XmlElement& root);
};
