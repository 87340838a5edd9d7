#pragma once

#include <juce_core/juce_core.h>

// Lists the user presets of a folder and gives unsafe file names safe ones.
namespace PresetFolderScan
{
// The names of the visible "*.preset" plain files directly inside folder, in
// the order the file system lists them (empty when the folder does not exist).
// A file whose name changes under PresetName::sanitise is renamed to the safe
// name first; when another file already has that name, the renamed one takes
// the first free "name (2)", "name (3)", ... so no file is ever overwritten.
// A file that cannot be renamed, or whose name sanitises to nothing, is left
// alone and not listed.
juce::StringArray scan (const juce::File& folder);
} // namespace PresetFolderScan
