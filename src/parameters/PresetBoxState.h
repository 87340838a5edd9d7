#pragma once

#include <juce_core/juce_core.h>

// The preset box's part of the host state: its user preset folder and the
// name of the entry it loaded last (which it does not load again when that
// entry is picked once more). CurrentPreset keeps it, so it is saved and
// restored whether or not the editor is open.
struct PresetBoxState
{
    juce::String folder;
    juce::String loadedEntry;

    bool isEmpty() const noexcept { return folder.isEmpty(); }
    bool operator== (const PresetBoxState& other) const noexcept
    {
        return folder == other.folder && loadedEntry == other.loadedEntry;
    }

    // Writes the "PresetHandler" element of the state under root.
    void writeTo (juce::XmlElement& root) const;
    // Reads it from root; false (and this unchanged) when root has none. A
    // missing or empty folder, or a missing entry name, leaves that part unchanged.
    bool readFrom (const juce::XmlElement& root);
};
