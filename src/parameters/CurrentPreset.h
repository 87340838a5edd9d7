#pragma once

#include "parameters/PresetBoxState.h"

#include <juce_events/juce_events.h>

#include <mutex>

// The preset the live settings come from, kept in one place: its name,
// whether a value presets hold has moved since it was loaded or saved, and
// the preset box's part of the host state (its folder and the entry it
// loaded last).
//
// The parameter record reads and writes the name with the preset element and
// preset files; the preset box and the A/B slots read it and set it here;
// the session sets the modified flag. Views listen: every change is announced
// on the message thread (changes close together arrive as one announcement),
// and a listener reads what it shows from here, never from a copy.
//
// Any thread may read or set: hosts save and restore state on threads of
// their own. Never on the audio thread (it locks).
class CurrentPreset : public juce::ChangeBroadcaster
{
public:
    // ---- the name -------------------------------------------------------------
    juce::String getName() const;
    // A load, a save or a restored state named the live settings.
    void setName (const juce::String& name);
    // The live settings became another preset's without the box loading it
    // (an A/B switch, an undo or a redo): the name, and the box's loaded
    // entry once a box has stored its part, as if the box had loaded it.
    void switchTo (const juce::String& name);
    // Grows with every switchTo: an open box then shows the new name.
    int getSwitches() const;

    // ---- the modified flag --------------------------------------------------------
    // True while a value presets hold differs from the preset as loaded or saved.
    bool isModified() const;
    void setModified (bool modified);

    // ---- the preset box's part of the host state ------------------------------------
    PresetBoxState getBoxState() const;
    // The box stores its folder and loaded entry (when it opens).
    void setBoxState (const PresetBoxState& state);
    // The box loaded an entry, or failed to ("").
    void setLoadedEntry (const juce::String& entry);
    // The box could not use the folder `stored` and lists `usable` instead;
    // ignored when a restore has stored another folder meanwhile.
    void replaceBoxFolder (const juce::String& stored, const juce::String& usable);
    // Appends the "PresetHandler" element; nothing while no box ever stored its part.
    void writeBoxElement (juce::XmlElement& root) const;
    // Takes the "PresetHandler" element of a restored state, if root has one
    // (what it leaves out stays as it was); false when it has none.
    bool restoreBoxElement (const juce::XmlElement& root);
    // Grows with every restored element: an open box then lists the folder again.
    int getBoxRestores() const;

private:
    // Sets one field under the lock and tells the listeners, if it changed.
    template <typename Field>
    void change (Field& field, const Field& value)
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            if (field == value)
                return;
            field = value;
        }
        sendChangeMessage();
    }

    mutable std::mutex lock;
    juce::String name;
    bool modified = false;
    int switches = 0;
    PresetBoxState box;
    int boxRestores = 0;
};
