#include "presets/PresetHandlerBase.h"

#include "parameters/XmlSafety.h"
#include "presets/PresetFileReader.h"
#include "presets/PresetFolderScan.h"
#include "presets/PresetName.h"

namespace
{
const juce::String errorPrefix ("Err: ");
const juce::String errorMarker ("Err:");

const juce::String noPresetsFound ("No presets found.");
const juce::String enterAName ("Enter a Name!");
const juce::String fileNotFound ("File not found.");
const juce::String presetIsADirectory ("Preset is a directory.");
const juce::String badXml ("Bad XML.");
const juce::String saveFailed ("Could not save the preset.");
const juce::String folderUnavailable ("Preset folder unavailable.");

const juce::String stateElement ("PresetHandler");
} // namespace

PresetHandlerBase::PresetHandlerBase (CurrentPreset& currentPreset, const juce::File& userDataRoot)
    : juce::ComboBox (juce::String()), current (currentPreset), dataRoot (userDataRoot)
{
}

PresetHandlerBase::~PresetHandlerBase()
{
    current.removeChangeListener (this);
}

void PresetHandlerBase::setUp()
{
    setEditableText (true);
    setTextWhenNoChoicesAvailable (noPresetsFound);

    // A folder stored in the state of a project made elsewhere may not exist here.
    const auto stored = current.getBoxState();
    useFolder (stored.folder);
    rescanFolder();

    // The box opens on the current preset's name, and takes it as the loaded
    // entry; without a name, the entry stays what a restored state named.
    auto entry = stored.isEmpty() ? juce::String() : stored.loadedEntry;
    if (const auto name = current.getName(); name.isNotEmpty())
    {
        entry = name;
        setText (name, juce::dontSendNotification);
    }
    current.setBoxState ({ folder.getFullPathName(), entry });

    seenRestores = current.getBoxRestores();
    seenSwitches = current.getSwitches();
    current.addChangeListener (this);

    if (! folderIsUsable())
        showError (folderUnavailable);
}

// ---- loading ----------------------------------------------------------------

void PresetHandlerBase::valueChanged (juce::Value& value)
{
    juce::ComboBox::valueChanged (value);

    const auto text = getText().trim();
    if (text.isEmpty() || text.startsWith (errorMarker))
        return;

    const auto name = sanitiseName (text);
    if (name.isEmpty() || name == getCurrentName())
        return;

    if (const auto* factory = findFactoryPreset (name))
    {
        loadFactoryPreset (*factory);
        current.setLoadedEntry (name);
        return;
    }

    current.setLoadedEntry (loadUserPreset (name) ? name : juce::String());
}

void PresetHandlerBase::selectPrevious()
{
    const auto count = getNumItems();
    if (count == 0)
        return;

    const auto selected = getSelectedId();
    setSelectedId (selected <= 1 ? count : selected - 1, juce::sendNotificationAsync);
    loadSteppedEntry();
}

void PresetHandlerBase::selectNext()
{
    const auto count = getNumItems();
    if (count == 0)
        return;

    const auto selected = getSelectedId();
    setSelectedId (selected < count ? selected + 1 : 1, juce::sendNotificationAsync);
    loadSteppedEntry();
}

// The loaded entry takes the new name at once, so the notification that
// follows the step finds it loaded and does not load it again.
void PresetHandlerBase::loadSteppedEntry()
{
    const auto text = getText();

    if (const auto* factory = findFactoryPreset (text))
    {
        if (loadFactoryPreset (*factory))
            current.setLoadedEntry (text);
        return;
    }

    if (loadUserPreset (text))
        current.setLoadedEntry (text);
}

bool PresetHandlerBase::loadFactoryPreset (const PresetDefault& factory)
{
    if (! factory.valid)
        return false;
    callLoadStarting();
    applyPreset (*factory.xml);
    current.setName (factory.name);
    callLoaded (factory.name);
    return true;
}

bool PresetHandlerBase::loadUserPreset (const juce::String& name)
{
    const auto file = presetPath (name);

    if (file == juce::File() || ! file.exists())
    {
        removeSelectedUserPreset();
        showError (fileNotFound);
        return false;
    }

    if (file.isDirectory())
    {
        removeSelectedUserPreset();
        showError (presetIsADirectory);
        return false;
    }

    // The file stays in the folder: it is the user's, and may be repaired by hand.
    const auto document = PresetFileReader::read (file);
    if (document == nullptr)
    {
        removeSelectedUserPreset();
        showError (badXml);
        return false;
    }

    callLoadStarting();
    applyPreset (*document);
    current.setName (name);
    callLoaded (name);
    return true;
}

void PresetHandlerBase::removeSelectedUserPreset()
{
    const auto selected = getSelectedId();
    const auto text = getText();
    if (selected <= 0 || text.isEmpty())
        return;

    userNames.removeString (text);
    refreshItems();

    // Like any selection, this one reaches valueChanged and loads, unless an
    // error text replaces it first.
    if (selected > 1)
        setSelectedId (selected - 1, juce::dontSendNotification);
    else if (getNumItems() > 0)
        setSelectedId (1, juce::dontSendNotification);
}

void PresetHandlerBase::showError (const juce::String& message)
{
    setText (errorPrefix + message, juce::dontSendNotification);
}

// ---- saving and deleting ------------------------------------------------------

void PresetHandlerBase::savePreset()
{
    // An error text on show is not a name to save under.
    const auto text = getText();
    const auto name = text.trim().startsWith (errorMarker) ? juce::String() : sanitiseName (text);
    if (name.isEmpty())
    {
        showError (enterAName);
        return;
    }

    // Factory presets cannot be overwritten.
    if (findFactoryPreset (name) != nullptr)
        return;

    // A failed save leaves the name, the list and any existing file as they were.
    const auto previousName = current.getName();
    if (! folder.createDirectory() || ! savePresetFile (presetPath (name), name))
    {
        current.setName (previousName);
        showError (saveFailed);
        return;
    }

    if (! userNames.contains (name))
    {
        userNames.add (name);
        refreshItems();
    }
    if (loadHooks.saved)
        loadHooks.saved();
}

void PresetHandlerBase::deletePreset()
{
    // Made safe like a save, so no typed name can reach a file outside the folder.
    const auto text = getText();
    if (text.trim().startsWith (errorMarker))
        return;

    const auto name = sanitiseName (text);
    if (name.isEmpty() || findFactoryPreset (name) != nullptr)
        return;

    // A failure is not reported; a directory of that name is never removed.
    if (const auto file = presetPath (name); file.existsAsFile())
        file.deleteFile();

    removeSelectedUserPreset();
}

// ---- list ---------------------------------------------------------------------

void PresetHandlerBase::addFactoryPreset (const juce::String& name, const char* xmlText)
{
    auto option = std::make_unique<PresetDefault>();
    option->name = name;
    if (xmlText != nullptr)
        option->xml = XmlSafety::parse (juce::String::fromUTF8 (xmlText));
    option->valid = option->xml != nullptr;
    factoryPresets.add (option.release());
}

void PresetHandlerBase::factoryPresetsAdded()
{
    refreshItems();

    if (const auto name = current.getName(); name.isNotEmpty())
    {
        current.setLoadedEntry (name);
        setText (name, juce::dontSendNotification);
    }
}

void PresetHandlerBase::rescanFolder()
{
    userNames.addArray (PresetFolderScan::scan (folder));
    refreshItems();
}

void PresetHandlerBase::refreshItems()
{
    const auto selected = getSelectedId();
    clear (juce::dontSendNotification);

    int id = 0;
    bool anyFactory = false;
    for (const auto* option : factoryPresets)
    {
        ++id;
        if (option->name.isNotEmpty())
        {
            addEntry (option->name, id);
            anyFactory = true;
        }
    }

    bool separated = false;
    for (const auto& name : userNames)
    {
        if (name.isEmpty())
            continue;
        if (anyFactory && ! separated)
        {
            addSeparator();
            separated = true;
        }
        addEntry (name, ++id);
    }

    if (selected > 0)
        setSelectedId (selected, juce::dontSendNotification);
}

juce::String PresetHandlerBase::sanitiseName (const juce::String& text)
{
    return PresetName::sanitise (text);
}

juce::File PresetHandlerBase::presetPath (const juce::String& name) const
{
    if (name.isEmpty() || folder == juce::File())
        return {};
    return PresetName::fileIn (folder, name);
}

const PresetHandlerBase::PresetDefault* PresetHandlerBase::findFactoryPreset (const juce::String& name) const
{
    for (const auto* option : factoryPresets)
        if (option->name == name)
            return dynamic_cast<const PresetDefault*> (option);
    return nullptr;
}

// ---- folder and host state -------------------------------------------------------

juce::File PresetHandlerBase::defaultFolder (const juce::File& root)
{
    return root.getChildFile ("Hesperon").getChildFile ("Ferolune").getChildFile ("Presets");
}

juce::File PresetHandlerBase::userApplicationDataRoot()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void PresetHandlerBase::useFolder (const juce::String& path)
{
    if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
    {
        folder = juce::File (path);
        return;
    }

    // Creates each missing level; when that fails the box says so and lists nothing.
    folder = defaultFolder (dataRoot);
    folder.createDirectory();
}

bool PresetHandlerBase::folderIsUsable() const
{
    return folder.isDirectory();
}

void PresetHandlerBase::writeState (juce::XmlElement& root)
{
    // The processor may already have written its copy; the document keeps one element.
    while (auto* old = root.getChildByName (stateElement))
        root.removeChildElement (old, true);

    PresetBoxState { folder.getFullPathName(), getCurrentName() }.writeTo (root);
}

void PresetHandlerBase::readState (const juce::XmlElement& root)
{
    // Taken at once; the announcement that follows then finds nothing new.
    if (current.restoreBoxElement (root))
        changeListenerCallback (&current);
}

void PresetHandlerBase::takeStoredFolder()
{
    const auto stored = current.getBoxState();
    useFolder (stored.folder);
    userNames.clear();
    rescanFolder();
    // A folder missing here gave the default: the next save stores that one.
    current.replaceBoxFolder (stored.folder, folder.getFullPathName());
}

void PresetHandlerBase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (const auto restores = current.getBoxRestores(); restores != seenRestores)
    {
        seenRestores = restores;
        takeStoredFolder();
    }

    // An A/B switch, an undo or a redo: the live settings are another
    // preset's now. A restore leaves the text as it is.
    if (const auto switches = current.getSwitches(); switches != seenSwitches)
    {
        seenSwitches = switches;
        setText (current.getName(), juce::dontSendNotification);
    }

    // The marker follows the name and the modified flag.
    if (auto* field = textField())
        field->repaint();
}

juce::String PresetHandlerBase::getCurrentName() const
{
    return current.getBoxState().loadedEntry;
}

// ---- loads, saves and the modified marker ---------------------------------------

void PresetHandlerBase::setLoadHooks (LoadHooks hooks)
{
    loadHooks = std::move (hooks);
}

void PresetHandlerBase::callLoadStarting()
{
    if (loadHooks.loadStarting)
        loadHooks.loadStarting();
}

void PresetHandlerBase::callLoaded (const juce::String& name)
{
    if (loadHooks.loaded)
        loadHooks.loaded (name);
}

void PresetHandlerBase::addEntry (const juce::String& text, int id)
{
    // Picking the entry already shown selects no other item, so juce::ComboBox
    // tells nobody; the item's action runs on every pick (after the selection
    // change, if there is one).
    juce::PopupMenu::Item item (text);
    item.setID (id);
    item.setAction ([box = juce::Component::SafePointer<PresetHandlerBase> (this)] {
        if (box != nullptr)
            box->reloadIfModified();
    });
    getRootMenu()->addItem (std::move (item));
}

void PresetHandlerBase::reloadIfModified()
{
    const auto name = current.getName();
    if (name.isEmpty() || getText() != name || ! current.isModified())
        return;

    if (const auto* factory = findFactoryPreset (name))
        loadFactoryPreset (*factory);
    else if (userNames.contains (name))
        loadUserPreset (name);
}

bool PresetHandlerBase::showsModifiedMarker() const
{
    if (! current.isModified())
        return false;
    const auto name = current.getName();
    const auto* field = textField();
    return name.isNotEmpty() && field != nullptr && ! field->isBeingEdited() && field->getText() == name;
}

juce::Label* PresetHandlerBase::textField() const
{
    for (auto* child : getChildren())
        if (auto* field = dynamic_cast<juce::Label*> (child))
            return field;
    return nullptr;
}
