#include "presets/FactoryPresetList.h"

#include "parameters/FactoryPresets.h"
#include "parameters/XmlSafety.h"
#include "presets/PresetHandlerBase.h"

namespace
{
// The preset element's "name" attribute (the element is the root's first child).
juce::String nameInDocument (const char* text)
{
    if (const auto root = XmlSafety::parse (juce::String::fromUTF8 (text)))
        if (const auto* element = root->getFirstChildElement())
            return element->getStringAttribute ("name");
    return {};
}
} // namespace

void registerFactoryPresets (PresetHandlerBase& box)
{
    for (const auto* text : FactoryPresets::texts)
        box.addFactoryPreset (nameInDocument (text), text);
}
