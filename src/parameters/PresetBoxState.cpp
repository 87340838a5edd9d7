#include "parameters/PresetBoxState.h"

void PresetBoxState::writeTo (juce::XmlElement& root) const
{
    auto* handler = root.createNewChildElement ("PresetHandler");
    handler->setAttribute ("PresetFolder", folder);
    handler->createNewChildElement ("Preset")->setAttribute ("Name", loadedEntry);
}

bool PresetBoxState::readFrom (const juce::XmlElement& root)
{
    const auto* handler = root.getChildByName ("PresetHandler");
    if (handler == nullptr)
        return false;

    // What the element leaves out stays as it was: an empty folder would drop
    // the whole element from the next save.
    if (const auto path = handler->getStringAttribute ("PresetFolder"); path.isNotEmpty())
        folder = path;
    if (const auto* preset = handler->getChildByName ("Preset"))
        loadedEntry = preset->getStringAttribute ("Name");
    return true;
}
