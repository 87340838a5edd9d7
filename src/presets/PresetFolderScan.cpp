#include "presets/PresetFolderScan.h"

#include "presets/PresetName.h"

namespace PresetFolderScan
{
namespace
{
// The safe name itself when no file has it yet, else the first free numbered variant.
juce::File firstFreeFile (const juce::File& folder, const juce::String& safeName)
{
    auto target = PresetName::fileIn (folder, safeName);
    for (int number = 2; target.exists(); ++number)
        target = PresetName::fileIn (folder, safeName + " (" + juce::String (number) + ")");
    return target;
}
} // namespace

juce::StringArray scan (const juce::File& folder)
{
    juce::StringArray names;
    if (! folder.isDirectory())
        return names;

    // Listed completely before renaming: a directory changed while it is being
    // read may or may not show the renamed entry again.
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");

    for (const auto& file : files)
    {
        if (file.isHidden() || file.getFileExtension() != PresetName::fileExtension)
            continue;

        const auto stem = file.getFileNameWithoutExtension();
        auto name = PresetName::sanitise (stem);
        if (name.isEmpty())
            continue;

        if (name != stem)
        {
            const auto target = firstFreeFile (folder, name);
            if (! file.moveFileTo (target))
                continue;
            name = target.getFileNameWithoutExtension();
        }

        names.add (name);
    }

    return names;
}
} // namespace PresetFolderScan
