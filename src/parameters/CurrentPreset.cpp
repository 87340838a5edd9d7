/*
 * Keeps the preset name, the modified flag and the box state under one mutex. Every mutator
 * changes fields inside the lock and calls sendChangeMessage only after releasing it, so listeners
 * that read back through the getters never meet a held lock. Getters return copies taken under the
 * lock.
 */
#include "parameters/CurrentPreset.h"

juce::String CurrentPreset::getName() const
{
    std::lock_guard<std::mutex> guard (lock);
    return name;
}

void CurrentPreset::setName (const juce::String& newName)
{
    change (name, newName);
}

void CurrentPreset::switchTo (const juce::String& newName)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        name = newName;
        // An empty box state means no box has stored its part yet, so it stays empty.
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
    change (modified, isNowModified);
}

PresetBoxState CurrentPreset::getBoxState() const
{
    std::lock_guard<std::mutex> guard (lock);
    return box;
}

void CurrentPreset::setBoxState (const PresetBoxState& state)
{
    change (box, state);
}

void CurrentPreset::setLoadedEntry (const juce::String& entry)
{
    change (box.loadedEntry, entry);
}

void CurrentPreset::replaceBoxFolder (const juce::String& stored, const juce::String& usable)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        // Ignores a stale request: a restore put another folder in place since the box read it.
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
        // A root without the element changes nothing and sends no message.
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
