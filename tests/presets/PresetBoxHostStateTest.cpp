/*
 * Checks that the processor's host state carries the preset box's folder and loaded entry, and
 * that a restored state reaches both a box opened afterwards and one already open. State moves
 * only through getStateInformation and setStateInformation, as a host would move it; stateNaming
 * builds a state from a separate, throwaway processor. An open box learns of a restore through an
 * announcement handled on the message thread, so the tests pump messages or wait with
 * runMessageLoopUntil before checking it. The last test restores from a second thread while the
 * test thread keeps handling messages.
 */
#include "PresetBoxFixture.h"

#include "parameters/XmlSafety.h"

#include <thread>

using PresetBoxHostState = PresetBoxFixture;
using PresetBoxConcurrency = PresetBoxFixture;

namespace
{
// Captures the whole host state into a new block, as a host saving a project would.
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return data;
}

// Turns a state block back into its XML root through XmlSafety::readWrappedState, narrowing the
// block's size to int.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& state)
{
    return XmlSafety::readWrappedState (state.getData(), (int) state.getSize());
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

// A state whose box element names the given folder and preset.
juce::MemoryBlock stateNaming (const juce::String& folder, const juce::String& name)
{
    // A separate processor, so the fixture's processor and box are untouched; apart from the box
    // element, its state holds that processor's own parameter values.
    Processor source;
    source.getCurrentPreset().setBoxState ({ folder, name });
    return stateOf (source);
}
} // namespace

// The element only appears once a box has existed, and it outlives the box, so the copy that gets
// saved lives in the processor.
TEST_F (PresetBoxHostState, StateCarriesFolderAndNameOnceABoxWasOpen)
{
    EXPECT_EQ (xmlOf (stateOf (processor))->getChildByName ("PresetHandler"), nullptr)
        << "no box yet: no element";

    openBox();
    choose (2);

    // The first pass reads the state with the box open; the second closes the box first and must
    // find the same folder and name.
    for (const bool boxOpen : { true, false })
    {
        SCOPED_TRACE (boxOpen ? "box open" : "box closed");
        if (! boxOpen)
            closeBox();

        const auto xml = xmlOf (stateOf (processor));
        ASSERT_NE (xml, nullptr);
        const auto* handler = xml->getChildByName ("PresetHandler");
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getStringAttribute ("PresetFolder"), folder().getFullPathName());
        ASSERT_NE (handler->getChildByName ("Preset"), nullptr);
        EXPECT_EQ (handler->getChildByName ("Preset")->getStringAttribute ("Name"), "80's");
    }
}

// "Mine" is the first user preset, so it becomes item 20 after the 19 factory items; choosing it
// makes it the loaded entry that the saved state records.
TEST_F (PresetBoxHostState, RestoredStateReachesTheNextBox)
{
    openBox();
    type ("Mine");
    box->savePreset();
    choose (20);
    closeBox();
    const auto saved = stateOf (processor);

    // A fresh processor (a reopened project) that has never had a box.
    Processor reopened;
    restore (reopened, saved);
    EXPECT_EQ (reopened.getCurrentPreset().getBoxState(), (::PresetBoxState { folder().getFullPathName(), "Mine" }));

    // Built directly on the restored processor, with no factory presets registered, so only the
    // folder, the name and the user list are checked.
    FerolunePresetBox reopenedBox (reopened.getPreset(), home.root);
    EXPECT_EQ (reopenedBox.getFolder(), folder());
    EXPECT_EQ (reopenedBox.getCurrentName(), "Mine");
    EXPECT_EQ (reopenedBox.getUserNames().joinIntoString ("|"), "Mine");
}

TEST_F (PresetBoxHostState, StateRestoredWhileTheBoxIsOpenReachesIt)
{
    TemporaryUserData elsewhere;
    const auto otherFolder = elsewhere.root.getChildFile ("Presets");
    ASSERT_TRUE (otherFolder.createDirectory());
    ASSERT_TRUE (otherFolder.getChildFile ("Other.preset").replaceWithText (presetDocument ("name=\"Other\"")));

    // "Local" is saved in the fixture's folder; the restore then points the box at another folder
    // that holds only "Other".
    openBox();
    type ("Local");
    box->savePreset();
    type ("as typed");

    restore (processor, stateNaming (otherFolder.getFullPathName(), "Other"));
    // The box follows the restore asynchronously, so the test waits for the folder change rather
    // than checking at once.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box->getFolder() == otherFolder; }));

    EXPECT_EQ (listedUserNames(), "Other");
    EXPECT_EQ (box->getCurrentName(), "Other");
    // 19 factory items plus the single preset in the other folder; "Local" is no longer listed.
    EXPECT_EQ (box->getNumItems(), 20);
    EXPECT_EQ (box->getText(), "as typed") << "a restore leaves the text alone";
    EXPECT_EQ (processor.getCurrentPreset().getBoxState().folder, otherFolder.getFullPathName());
}

TEST_F (PresetBoxHostState, StateWithoutTheElementChangesNothing)
{
    openBox();
    choose (2);
    const auto boxState = processor.getCurrentPreset().getBoxState();

    Processor neverOpened;
    // Moved off its default so that the restore's effect on the parameters can be seen: 0.15
    // afterwards is the never-opened processor's value.
    parameter<powerIndex>().setPlainValueAndNotify (0.5f, true);
    restore (processor, stateOf (neverOpened));
    pumpMessages (50); // the restore's announcement reaches the box

    EXPECT_EQ (parameter<powerIndex>().getPlainValue(), 0.15f) << "the parameters were restored";
    EXPECT_EQ (processor.getCurrentPreset().getBoxState(), boxState);
    EXPECT_EQ (box->getFolder(), folder());
    EXPECT_EQ (box->getCurrentName(), "80's");
}

// Both an absolute path that does not exist and a relative path end in the default folder, while
// the stored name is still taken.
TEST_F (PresetBoxHostState, StoredFolderMissingOnThisMachineFallsBackToTheDefault)
{
    for (const auto* stored : { "/nowhere/on/this/machine/Presets", "relative/Presets" })
    {
        SCOPED_TRACE (stored);
        restore (processor, stateNaming (stored, "Far away"));

        openBox();
        EXPECT_EQ (box->getFolder(), folder());
        EXPECT_TRUE (folder().isDirectory());
        EXPECT_EQ (box->getCurrentName(), "Far away");
        EXPECT_EQ (processor.getCurrentPreset().getBoxState().folder, folder().getFullPathName());

        // Also when the state arrives while the box is open.
        restore (processor, stateNaming (stored, "Still far"));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return box->getCurrentName() == "Still far"; }));
        EXPECT_EQ (box->getFolder(), folder());
        closeBox();
    }
}

// The processor's state already holds a PresetHandler element; writing the box's state into that
// root must not add a second one.
TEST_F (PresetBoxHostState, EditorStateHooksKeepOneElementInTheOldFormat)
{
    openBox();
    choose (2);

    // The processor writes its copy; the editor's hook replaces it rather than adding a second.
    const auto root = xmlOf (stateOf (processor));
    ASSERT_NE (root, nullptr);
    box->writeState (*root);
    // Two children: the processor's other element and a single PresetHandler.
    EXPECT_EQ (root->getNumChildElements(), 2);
    const auto* handler = root->getChildByName ("PresetHandler");
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getStringAttribute ("PresetFolder"), folder().getFullPathName());
    EXPECT_EQ (handler->getChildByName ("Preset")->getStringAttribute ("Name"), "80's");

    // An element without "Preset" keeps the name; one without a folder keeps the folder.
    const auto element = juce::parseXML ("<Ferolune><PresetHandler/></Ferolune>");
    box->readState (*element);
    EXPECT_EQ (box->getCurrentName(), "80's");
    EXPECT_EQ (box->getFolder(), folder());

    const auto named = juce::parseXML ("<Ferolune><PresetHandler><Preset/></PresetHandler></Ferolune>");
    // An empty Preset element clears the name, in the box and in the processor's loadedEntry
    // alike.
    box->readState (*named);
    EXPECT_EQ (box->getCurrentName(), "");
    EXPECT_EQ (processor.getCurrentPreset().getBoxState().loadedEntry, "");
}

// Fifty restores alternate between "First" and "Second" on a host thread; i = 49 is odd, so the
// last restore is states[1], "Second", and the box must settle on it.
TEST_F (PresetBoxConcurrency, StateRestoredOnAHostThreadReachesTheOpenBox)
{
    openBox();
    const auto states = std::array<juce::MemoryBlock, 2> { stateNaming (folder().getFullPathName(), "First"),
                                                           stateNaming (folder().getFullPathName(), "Second") };

    // The host restores state on its own thread while the box follows the
    // announcements on the message thread.
    std::thread host ([&] {
        for (int i = 0; i < 50; ++i)
            restore (processor, states[(size_t) (i % 2)]);
    });
    // Messages are handled while the host thread is still restoring, so announcements reach the
    // box in the middle of later restores.
    for (int i = 0; i < 20; ++i)
        pumpMessages (1);
    host.join();

    ASSERT_TRUE (runMessageLoopUntil ([&] { return box->getCurrentName() == "Second"; }));
    EXPECT_EQ (processor.getCurrentPreset().getBoxState().loadedEntry, "Second");
}
