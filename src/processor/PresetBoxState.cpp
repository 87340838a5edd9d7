/*
 * Stores the preset box's folder and preset name as a "PresetHandler" child of the state root,
 * with a "Preset" child, and reads them back. A root without the handler leaves both values
 * untouched.
 */
#include "processor/PresetBoxState.h"

void PresetBoxState::writeTo (juce::XmlElement& root) const
{
    auto* handler = root.createNewChildElement ("PresetHandler");
    handler->setAttribute ("PresetFolder", folder);
    handler->createNewChildElement ("Preset")->setAttribute ("Name", presetName);
}

bool PresetBoxState::readFrom (const juce::XmlElement& root)
{
    const auto* handler = root.getChildByName ("PresetHandler");
    if (handler == nullptr)
        return false;

    folder = handler->getStringAttribute ("PresetFolder");
    if (const auto* preset = handler->getChildByName ("Preset"))
        presetName = preset->getStringAttribute ("Name");
    else
        presetName = {};
    return true;
}
