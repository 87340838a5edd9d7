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
const juce::String folderAttribute ("PresetFolder");
const juce::String presetElement ("Preset");
const juce::String nameAttribute ("Name");
const juce::String marker (" *");

// How often an open box looks for a state restored into the processor; a
// restore is a rare, user-paced event.
constexpr int storedStatePollMs = 200;
} // namespace

PresetHandlerBase::PresetHandlerBase (PresetBoxStateLink link, const juce::File& userDataRoot)
    : juce::ComboBox (juce::String()), stateLink (std::move (link)), dataRoot (userDataRoot)
{
}

PresetHandlerBase::~PresetHandlerBase()
{
    stopTimer();
}

void PresetHandlerBase::setUp()
{
    setEditableText (true);
    setTextWhenNoChoicesAvailable (noPresetsFound);

    // A folder stored in the state of a project made elsewhere may not exist here.
    const auto stored = stateLink.isConnected() ? stateLink.load() : PresetBoxState {};
    useFolder (stored.folder);
    if (! stored.isEmpty())
        currentName = stored.presetName;

    rescanFolder();

    const auto recordName = getPresetName();
    if (recordName.isNotEmpty())
    {
        currentName = recordName;
        setText (recordName, juce::dontSendNotification);
    }

    publishState();
    if (stateLink.isConnected())
    {
        lastSeenVersion = stateLink.version();
        startTimer (storedStatePollMs);
    }

    if (! folderIsUsable())
        showError (folderUnavailable);
}

// ---- loading ----------------------------------------------------------------

void PresetHandlerBase::valueChanged (juce::Value& value)
{
    juce::ComboBox::valueChanged (value);

    const auto text = entryText().trim();
    if (text.isEmpty() || text.startsWith (errorMarker))
        return;

    const auto name = sanitiseName (text);
    if (name.isEmpty() || name == currentName)
        return;

    if (const auto* factory = findFactoryPreset (name))
    {
        loadFactoryPreset (*factory);
        setCurrentName (name);
        return;
    }

    setCurrentName (loadUserPreset (name) ? name : juce::String());
}

void PresetHandlerBase::selectPrevious()
{
    const auto count = getNumItems();
    if (count == 0)
        return;

    const auto selected = selectedEntry();
    setSelectedId (selected <= 1 ? count : selected - 1, juce::sendNotificationAsync);
    loadSteppedEntry();
}

void PresetHandlerBase::selectNext()
{
    const auto count = getNumItems();
    if (count == 0)
        return;

    const auto selected = selectedEntry();
    setSelectedId (selected < count ? selected + 1 : 1, juce::sendNotificationAsync);
    loadSteppedEntry();
}

// currentName takes the new name at once, so the notification that follows
// the step finds it loaded and does not load it again.
void PresetHandlerBase::loadSteppedEntry()
{
    const auto text = getText();

    if (const auto* factory = findFactoryPreset (text))
    {
        if (loadFactoryPreset (*factory))
            setCurrentName (text);
        return;
    }

    if (loadUserPreset (text))
        setCurrentName (text);
}

bool PresetHandlerBase::loadFactoryPreset (const PresetDefault& factory)
{
    if (! factory.valid)
        return false;
    callLoadStarting();
    applyPreset (*factory.xml);
    setPresetName (factory.name);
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
    setPresetName (name);
    callLoaded (name);
    return true;
}

void PresetHandlerBase::removeSelectedUserPreset()
{
    const auto selected = selectedEntry();
    const auto text = entryText();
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
    const auto text = entryText();
    const auto name = text.trim().startsWith (errorMarker) ? juce::String() : sanitiseName (text);
    if (name.isEmpty())
    {
        showError (enterAName);
        return;
    }

    // Factory presets cannot be overwritten.
    if (findFactoryPreset (name) != nullptr)
        return;

    // A failed save leaves the record's name, the list and any existing file as they were.
    const auto previousName = getPresetName();
    if (! folder.createDirectory() || ! savePresetFile (presetPath (name), name))
    {
        setPresetName (previousName);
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
    const auto text = entryText();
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

    const auto recordName = getPresetName();
    if (recordName.isNotEmpty())
    {
        setCurrentName (recordName);
        setText (recordName, juce::dontSendNotification);
    }
}

void PresetHandlerBase::rescanFolder()
{
    userNames.addArray (PresetFolderScan::scan (folder));
    refreshItems();
}

void PresetHandlerBase::refreshItems()
{
    const auto selected = selectedEntry();
    clear (juce::dontSendNotification);

    int id = 0;
    bool anyFactory = false;
    for (const auto* option : factoryPresets)
    {
        ++id;
        if (option->name.isNotEmpty())
        {
            addItem (option->name, id);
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
        addItem (name, ++id);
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

    currentState().writeTo (root);
}

void PresetHandlerBase::readState (const juce::XmlElement& root)
{
    if (applyStateElement (root))
        publishState();
}

bool PresetHandlerBase::applyStateElement (const juce::XmlElement& root)
{
    const auto* handler = root.getChildByName (stateElement);
    if (handler == nullptr)
        return false;

    if (const auto path = handler->getStringAttribute (folderAttribute); path.isNotEmpty())
        useFolder (path);

    userNames.clear();
    rescanFolder();

    if (const auto* preset = handler->getChildByName (presetElement))
        currentName = preset->getStringAttribute (nameAttribute);

    return true;
}

void PresetHandlerBase::pollStoredState()
{
    if (! stateLink.isConnected())
        return;

    const auto version = stateLink.version();
    if (version == lastSeenVersion)
        return;
    lastSeenVersion = version;

    // Our own updates also move the version on; only a different copy is a restore.
    const auto stored = stateLink.load();
    if (stored == lastPublished)
        return;

    juce::XmlElement root ("State");
    stored.writeTo (root);
    applyStateElement (root);
    lastPublished = stored;

    // Written back only when it differs (a folder that fell back to the
    // default), so a restore arriving meanwhile from a host thread is not
    // overwritten with the one just read.
    if (! (currentState() == stored))
        publishState();
}

void PresetHandlerBase::timerCallback()
{
    pollStoredState();
}

void PresetHandlerBase::setCurrentName (const juce::String& name)
{
    currentName = name;
    publishState();
}

PresetBoxState PresetHandlerBase::currentState() const
{
    return { folder.getFullPathName(), currentName };
}

void PresetHandlerBase::publishState()
{
    lastPublished = currentState();
    if (stateLink.isConnected())
        stateLink.store (lastPublished);
}

// ---- loads, saves and the modified marker ---------------------------------------

void PresetHandlerBase::setLoadHooks (LoadHooks hooks)
{
    loadHooks = std::move (hooks);
    // Picking the entry already loaded selects no other item, so only this notification tells.
    onChange = [this] { reloadIfModified(); };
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

void PresetHandlerBase::reloadIfModified()
{
    // The marker may already be back on the name when this notification comes.
    const auto name = getPresetName();
    if (name.isEmpty() || entryText() != name || ! loadHooks.modified || ! loadHooks.modified())
        return;

    if (const auto* factory = findFactoryPreset (name))
        loadFactoryPreset (*factory);
    else if (userNames.contains (name))
        loadUserPreset (name);
}

const juce::String& PresetHandlerBase::modifiedMarker()
{
    return marker;
}

juce::String PresetHandlerBase::entryText() const
{
    const auto text = getText();
    const auto name = getPresetName();
    if (name.isNotEmpty() && text == name + marker)
        return name;
    return text;
}

int PresetHandlerBase::selectedEntry()
{
    // juce::ComboBox counts an item as selected only while the box shows its
    // exact text; the marker keeps the item's ID but adds to the text.
    if (const auto selected = getSelectedId(); selected != 0 || entryText() == getText())
        return selected;
    return (int) getSelectedIdAsValue().getValue();
}

void PresetHandlerBase::showLoadedName (const juce::String& name)
{
    currentName = name;
    setText (name, juce::dontSendNotification);
    publishState();
}

void PresetHandlerBase::showModified (bool modified)
{
    // The record's name: the preset last loaded or saved.
    const auto name = getPresetName();
    if (name.isEmpty())
        return;

    juce::Label* field = nullptr;
    for (auto* child : getChildren())
        if (auto* childLabel = dynamic_cast<juce::Label*> (child))
            field = childLabel;
    if (field == nullptr || field->isBeingEdited())
        return;

    // Only the loaded preset's name takes the marker: not an error, not a name being typed.
    const auto text = field->getText();
    if (text != name && text != name + marker)
        return;
    const auto wanted = modified ? name + marker : name;
    if (text == wanted)
        return;
    // The label directly: the selected item stays, so the arrows step from it.
    field->setText (wanted, juce::dontSendNotification);
    repaint();
}
