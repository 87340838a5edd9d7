#include "parameters/CurrentPreset.h"

juce::String CurrentPreset::getName() const
{
    std::lock_guard<std::mutex> guard (lock);
    return name;
}

void CurrentPreset::setName (const juce::String& newName)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (name == newName)
            return;
        name = newName;
    }
    sendChangeMessage();
}

void CurrentPreset::switchTo (const juce::String& newName)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        name = newName;
        if (! box.isEmpty())
            box.loadedEntry = newName;
        ++switches;
    }
    sendChangeMessage();
}

int CurrentPreset::getSwitches() const
{
    std::lock_guard<std::mutex> guard (lock);
    return switches;
}

bool CurrentPreset::isModified() const
{
    std::lock_guard<std::mutex> guard (lock);
    return modified;
}

void CurrentPreset::setModified (bool isNowModified)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (modified == isNowModified)
            return;
        modified = isNowModified;
    }
    sendChangeMessage();
}

PresetBoxState CurrentPreset::getBoxState() const
{
    std::lock_guard<std::mutex> guard (lock);
    return box;
}

void CurrentPreset::setBoxState (const PresetBoxState& state)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (box == state)
            return;
        box = state;
    }
    sendChangeMessage();
}

void CurrentPreset::setLoadedEntry (const juce::String& entry)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (box.loadedEntry == entry)
            return;
        box.loadedEntry = entry;
    }
    sendChangeMessage();
}

void CurrentPreset::replaceBoxFolder (const juce::String& stored, const juce::String& usable)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (box.folder != stored || stored == usable)
            return;
        box.folder = usable;
    }
    sendChangeMessage();
}

void CurrentPreset::writeBoxElement (juce::XmlElement& root) const
{
    const auto state = getBoxState();
    if (! state.isEmpty())
        state.writeTo (root);
}

bool CurrentPreset::restoreBoxElement (const juce::XmlElement& root)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (! box.readFrom (root))
            return false;
        ++boxRestores;
    }
    sendChangeMessage();
    return true;
}

int CurrentPreset::getBoxRestores() const
{
    std::lock_guard<std::mutex> guard (lock);
    return boxRestores;
}
