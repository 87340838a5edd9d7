#pragma once

#include "parameters/CurrentPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The preset box: a combo box listing the factory presets, a separator and
// the user's presets (one "<name>.preset" file each in the preset folder).
// Choosing an entry loads it; the editor's buttons save, delete and step
// through entries. Errors show as text in the box, starting "Err: ".
//
// Item IDs: factory presets 1..F in registration order, then user presets
// F+1, F+2, ... without gaps. The preset's name, the modified flag, the
// folder and the loaded entry live in CurrentPreset: the box sets them there
// and listens. The box's text is the name alone; while the preset is
// modified its look draws a marker after it (see PresetBoxLAF).
//
// Everything runs on the message thread.
class PresetHandlerBase : public juce::ComboBox, private juce::ChangeListener
{
public:
    // One entry of the factory list.
    struct PresetOption
    {
        juce::String name;
        virtual ~PresetOption() = default;
    };

    // A factory preset: its document, parsed once at registration.
    struct PresetDefault : PresetOption
    {
        std::unique_ptr<juce::XmlElement> xml; // null when the text did not parse
        bool valid = false;                    // xml is not null
    };

    ~PresetHandlerBase() override;

    // JUCE calls this (asynchronously) whenever the selected item ID changed:
    // loads the entry the box's text names, unless it is already loaded.
    void valueChanged (juce::Value& value) override;
    // Steps back one item (from the first or from none to the last) and loads it.
    virtual void selectPrevious();
    // Steps forward one item (from the last or from none to the first) and loads it.
    virtual void selectNext();
    // Saves the current values under the box's text, made safe as a file name.
    virtual void savePreset();
    // Deletes the user preset the box's text names (made safe like a save).
    virtual void deletePreset();
    // Appends (or replaces) the "PresetHandler" element with folder and loaded entry.
    virtual void writeState (juce::XmlElement& root);
    // Restores folder and loaded entry from root's "PresetHandler" element, if any.
    virtual void readState (const juce::XmlElement& root);
    // Registers one factory preset.
    virtual void addFactoryPreset (const juce::String& name, const char* xmlText);
    // Fills the list once the factory presets are registered and shows the record's name.
    virtual void factoryPresetsAdded();

    // Appends the folder's user presets to the list (see PresetFolderScan).
    void rescanFolder();
    // Rebuilds the items from the two lists, keeping the selected ID.
    void refreshItems();
    // A typed name made safe as a file name (see PresetName::sanitise).
    static juce::String sanitiseName (const juce::String& text);
    // folder / name + ".preset"; no file at all for an empty name.
    juce::File presetPath (const juce::String& name) const;
    // Takes the selected user entry out of the list and selects the entry before it.
    void removeSelectedUserPreset();
    // Shows "Err: " + message in the box, without a change notification.
    void showError (const juce::String& message);
    // Loads a user preset file into the record; false (with an error shown and
    // the entry removed) when it is missing, a directory or not a preset document.
    bool loadUserPreset (const juce::String& name);

    // What an owner learns of loads and saves, to record them for undo and to
    // know the values the loaded preset holds; each may be left empty.
    struct LoadHooks
    {
        std::function<void()> loadStarting;                      // before a preset's values are applied
        std::function<void (const juce::String&)> loaded;        // after a load, with the preset's name
        std::function<void()> saved;                             // after the values were saved
    };
    void setLoadHooks (LoadHooks hooks);

    // True while the box shows the current preset's name and the preset is
    // modified: its look then draws the marker after the text. Not while it
    // shows anything else (an error, a name being typed).
    bool showsModifiedMarker() const;

    // The entry loaded last, as CurrentPreset keeps it.
    juce::String getCurrentName() const;
    const juce::StringArray& getUserNames() const noexcept { return userNames; }
    const juce::File& getFolder() const noexcept { return folder; }
    int getNumFactoryPresets() const noexcept { return factoryPresets.size(); }

    // <userDataRoot>/Hesperon/Ferolune/Presets
    static juce::File defaultFolder (const juce::File& userDataRoot);
    // The user's application-data directory, root of the default folder.
    static juce::File userApplicationDataRoot();

protected:
    // current: the preset's name and flag, kept by the processor; it must outlive the box.
    // userDataRoot: where the default folder lives (tests give a temporary one).
    PresetHandlerBase (CurrentPreset& current, const juce::File& userDataRoot);

    // Finishes construction once the derived box can reach its record: folder,
    // empty-list text, first scan, the current name. Called by the derived constructor.
    void setUp();

    // ---- the parameter record -------------------------------------------------
    // Reads a preset document's element into the parameters (only those kept in presets).
    virtual void applyPreset (const juce::XmlElement& root) = 0;
    // Names the preset and writes the record as a preset file; false when nothing was written.
    virtual bool savePresetFile (const juce::File& file, const juce::String& presetName) = 0;

private:
    // A change in CurrentPreset: a restored folder, a name switched to, the flag.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    const PresetDefault* findFactoryPreset (const juce::String& name) const;
    // Applies a valid factory preset and takes its name; false (and no change) for an invalid one.
    bool loadFactoryPreset (const PresetDefault& factory);
    // Loads the entry the box now shows after an arrow step.
    void loadSteppedEntry();
    // Lists the folder a restored state stored (or the default when it is unusable here).
    void takeStoredFolder();
    // folder = path when it names an existing folder, else the default folder (created).
    void useFolder (const juce::String& path);
    bool folderIsUsable() const;
    // The label juce::ComboBox shows its text in.
    juce::Label* textField() const;
    void callLoadStarting();
    void callLoaded (const juce::String& name);
    // Adds one item to the list, with the action that follows every pick of it.
    void addEntry (const juce::String& text, int id);
    // The user picked the entry already loaded: loads it again while it is modified.
    void reloadIfModified();

    juce::StringArray userNames;
    juce::OwnedArray<PresetOption> factoryPresets;
    // The folder the list shows; CurrentPreset keeps the one the state stores.
    juce::File folder;

    CurrentPreset& current;
    const juce::File dataRoot;
    LoadHooks loadHooks;
    // The restores and switches of CurrentPreset the box has followed.
    int seenRestores = 0;
    int seenSwitches = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetHandlerBase)
};
