/*
 * Checks the preset box in everyday use: the first run, saving under sanitised names, refusing
 * factory and empty names, loading user and factory presets, the arrow buttons, deleting, and the
 * folder scan's renaming and filtering. Further tests make saves fail through a file-size limit or
 * a folder blocked by a plain file, and expect an error shown in the box's text with every
 * existing file left unchanged. Every test builds its box through the fixture's openBox and works
 * on that fixture's own temporary folder.
 */
#include "PresetBoxFixture.h"

#include <sys/resource.h>
#include <csignal>

using PresetBox = PresetBoxFixture;

namespace
{
// Walks the popup's root menu; the counts checked below are 0 with only factory presets and 1 once
// user presets exist.
int countSeparators (const juce::ComboBox& box)
{
    int separators = 0;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        separators += it.getItem().isSeparator ? 1 : 0;
    return separators;
}

// Sorted and "|"-joined, so a failure message shows them.
std::string sortedList (juce::StringArray names)
{
    // Case-sensitive sort, so uppercase names come first: "CON_" sorts before "ab".
    names.sort (false);
    return names.joinIntoString ("|").toStdString();
}

// Every entry of the folder, hidden ones included.
std::string fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    return sortedList (names);
}

// Caps the size of any file this process writes, so a save fails part-way
// (the tests run as root, where permission bits stop nothing).
class ScopedFileSizeLimit
{
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the test
    // process.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN); // report EFBIG instead of killing the process
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the
        // soft limit back.
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        // Restored in the reverse order of setup: the limit first, then the signal handler.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

// The preset folder sits below a "Hesperon" level that does not exist yet, so opening the box has
// to create the whole path.
TEST_F (PresetBox, FreshInstallCreatesTheFolderAndListsOnlyTheFactoryPresets)
{
    ASSERT_FALSE (home.root.getChildFile ("Hesperon").exists());

    openBox();

    EXPECT_TRUE (folder().isDirectory());
    EXPECT_EQ (box->getFolder(), folder());
    ASSERT_EQ (box->getNumItems(), 19);
    EXPECT_EQ (countSeparators (*box), 0);
    EXPECT_TRUE (box->getUserNames().isEmpty());

    const std::array<const char*, 4> spotChecks { "INIT", "80's", "Rap 2", "Sertanejo Male" };
    const std::array<int, 4> ids { 1, 2, 16, 19 };
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (box->getItemText (box->indexOfItemId (ids[i])), spotChecks[i]);
    // getItemText takes an index here, not an ID as in the loop above.
    EXPECT_EQ (box->getItemText (16), "Rap");

    EXPECT_EQ (processor.getCurrentPreset().getBoxState().folder, folder().getFullPathName());
}

// Traced: "?" is dropped; CON and COM9 get "_" but lowercase "con" does not; the spaces and the
// characters <>:"/\|*? go, leaving "abcdef"; "  CON  " trims to the existing "CON_" and reuses ID
// 21, so the six new names make 19 + 6 = 25 items.
TEST_F (PresetBox, SaveWritesUnderTheSafeNameAndAppendsAnItem)
{
    struct Case { const char* typed; const char* saved; int itemId; };
    const Case cases[] {
        { "My Take?", "My Take", 20 },
        { "CON", "CON_", 21 },
        { "COM9", "COM9_", 22 },
        { "con", "con", 23 },
        { " <a>:\"b\"/c\\d|e*f? ", "abcdef", 24 },
        { "~me", "~me", 25 }, // a leading "~" is part of the name, not the home folder
        { "  CON  ", "CON_", 21 }, // already listed: no second entry
    };

    openBox();
    setMacros (0.4f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        type (c.typed);
        box->savePreset();

        EXPECT_TRUE (presetFile (c.saved).existsAsFile());
        // The typed text stays in the field while the list entry shows the sanitised name.
        EXPECT_EQ (box->getText(), c.typed) << "the box keeps what was typed";
        EXPECT_EQ (box->getCurrentName(), "") << "saving loads nothing";
        // The processor takes the saved name even though the box's current name stays empty.
        EXPECT_EQ (processor.getCurrentPreset().getName(), c.saved);
        EXPECT_EQ (box->getItemText (box->indexOfItemId (c.itemId)), c.saved);
    }

    EXPECT_EQ (countSeparators (*box), 1);
    EXPECT_EQ (box->getNumItems(), 25);

    // The file holds the macros and Gender but neither gain.
    const auto document = juce::parseXML (presetFile ("My Take"));
    ASSERT_NE (document, nullptr);
    const auto* element = document->getChildByName ("Ferolune");
    ASSERT_NE (element, nullptr);
    // setMacros gives index 0 the value 0.4 + 0.01 × 0; the file's double is narrowed to float so
    // it compares equal to 0.4f.
    EXPECT_EQ ((float) element->getDoubleAttribute ("Power"), 0.4f);
    EXPECT_TRUE (element->hasAttribute ("Gender"));
    EXPECT_FALSE (element->hasAttribute ("Input_Gain"));
    EXPECT_FALSE (element->hasAttribute ("Output_Gain"));
}

// A factory name is refused silently; an empty, blank or wholly unsafe name shows an error
// instead.
TEST_F (PresetBox, SaveRefusesFactoryNamesAndNamesThatSanitiseToNothing)
{
    openBox();

    type ("INIT");
    box->savePreset();
    EXPECT_EQ (box->getText(), "INIT") << "no message for a factory name";
    EXPECT_EQ (fileNamesIn (folder()), "");

    for (const auto* typed : { "", "   ", "?*|" })
    {
        type (typed);
        box->savePreset();
        EXPECT_EQ (box->getText(), "Err: Enter a Name!");
    }

    // Pressing SAVE again while the error shows does not save a preset named after it.
    box->savePreset();
    EXPECT_EQ (box->getText(), "Err: Enter a Name!");
    EXPECT_EQ (fileNamesIn (folder()), "");
    EXPECT_EQ (box->getNumItems(), 19);
}

// After the save, the macros, Gender, both gains and the preset name are all changed, so the load
// has to put back exactly the saved part.
TEST_F (PresetBox, ChoosingAUserPresetLoadsItsValuesButNeverTheGains)
{
    openBox();
    setMacros (0.3f);
    parameter<genderIndex>().setPlainValueAndNotify (true, true);
    const auto saved = values();
    type ("Mine");
    box->savePreset();

    setMacros (0.7f);
    parameter<genderIndex>().setPlainValueAndNotify (false, true);
    parameter<inputGainIndex>().setPlainValueAndNotify (-7.0f, true);
    parameter<outputGainIndex>().setPlainValueAndNotify (4.0f, true);
    processor.getCurrentPreset().setName ("Something else");

    choose (20);

    const auto loaded = values();
    // Up to and including genderIndex: the macros and Gender, the part a preset carries; the gains
    // at the higher indices are checked separately.
    for (size_t i = 0; i <= genderIndex; ++i)
        EXPECT_EQ (loaded[i], saved[i]) << "parameter " << i;
    EXPECT_EQ (parameter<inputGainIndex>().getPlainValue(), -7.0f);
    EXPECT_EQ (parameter<outputGainIndex>().getPlainValue(), 4.0f);
    EXPECT_EQ (processor.getCurrentPreset().getName(), "Mine");
    EXPECT_EQ (box->getCurrentName(), "Mine");
    EXPECT_EQ (processor.getCurrentPreset().getBoxState().loadedEntry, "Mine");
}

TEST_F (PresetBox, ChoosingAFactoryPresetLoadsItButNotItsGains)
{
    openBox();
    parameter<inputGainIndex>().setPlainValueAndNotify (3.0f, true);

    // Power 0.74 and Gender off come from the factory preset, while the input gain set above
    // survives.
    choose (2); // 80's, whose text carries an Input_Gain of -6 dB

    EXPECT_EQ (parameter<powerIndex>().getPlainValue(), 0.74f);
    EXPECT_TRUE (parameter<genderIndex>().getPlainValue() == false);
    EXPECT_EQ (parameter<inputGainIndex>().getPlainValue(), 3.0f);
    EXPECT_EQ (processor.getCurrentPreset().getName(), "80's");
    EXPECT_EQ (box->getCurrentName(), "80's");
}

// setMacros runs before the save, so "Last" stores Power 0.2; clearing the text leaves no item
// selected.
TEST_F (PresetBox, ArrowsWrapAroundAndLoadEachEntryOnce)
{
    setMacros (0.2f);
    openBox();
    type ("Last");
    box->savePreset();
    type ("");

    // Left with nothing selected: the last item, the user preset.
    box->selectPrevious();
    EXPECT_EQ (box->getSelectedId(), 20);
    EXPECT_EQ (box->getCurrentName(), "Last");

    // The step loaded at once; its notification must not load the entry again
    // over a change made in between.
    parameter<powerIndex>().setPlainValueAndNotify (0.9f, true);
    // Pumping lets the selection's async notification arrive; Power still at 0.9 shows the step
    // loaded only once.
    pumpMessages (30);
    EXPECT_EQ (parameter<powerIndex>().getPlainValue(), 0.9f);

    // Right on the last item: item 1 (INIT sets every macro to 0).
    box->selectNext();
    EXPECT_EQ (box->getSelectedId(), 1);
    EXPECT_EQ (parameter<powerIndex>().getPlainValue(), 0.0f);
    EXPECT_EQ (box->getCurrentName(), "INIT");

    // Left on item 1: the last item again.
    box->selectPrevious();
    // Left on item 1 wraps to item 20, and Power returns to the 0.2 that "Last" was saved with.
    EXPECT_EQ (box->getSelectedId(), 20);
    EXPECT_EQ (parameter<powerIndex>().getPlainValue(), 0.2f);

    box->selectPrevious();
    EXPECT_EQ (box->getSelectedId(), 19);
    EXPECT_EQ (processor.getCurrentPreset().getName(), "Sertanejo Male");

    // Right with nothing selected: item 1.
    type ("typed, not selected");
    box->selectNext();
    EXPECT_EQ (box->getSelectedId(), 1);
}

// The file is deleted behind the box's back, so the entry is still listed when it is chosen.
TEST_F (PresetBox, ChoosingAPresetWhoseFileVanishedRemovesTheEntry)
{
    openBox();
    type ("Gone");
    box->savePreset();
    ASSERT_TRUE (presetFile ("Gone").deleteFile());

    setMacros (0.6f);
    const auto before = values();

    choose (20);
    // Extra pumping gives the entry's removal time to settle before the list is checked.
    pumpMessages (30);

    EXPECT_EQ (box->getText(), "Err: File not found.");
    EXPECT_EQ (box->getSelectedId(), 0);
    EXPECT_TRUE (box->getUserNames().isEmpty());
    EXPECT_EQ (box->getNumItems(), 19);
    EXPECT_EQ (box->getCurrentName(), "");
    EXPECT_EQ (values(), before);
}

TEST_F (PresetBox, DeleteRemovesTheFileAndItsEntry)
{
    openBox();
    for (const auto* name : { "A", "B" })
    {
        type (name);
        box->savePreset();
    }

    // "A" became ID 20 and "B" ID 21; after B is deleted the selection moves to A.
    choose (21);
    ASSERT_EQ (box->getCurrentName(), "B");
    box->deletePreset();

    EXPECT_FALSE (presetFile ("B").exists());
    EXPECT_TRUE (presetFile ("A").existsAsFile());
    EXPECT_EQ (listedUserNames(), "A");
    EXPECT_EQ (box->getSelectedId(), 20);

    // A typed name is made safe like a save: this deletes "My Take.preset".
    type ("My Take?");
    box->savePreset();
    box->deletePreset();
    EXPECT_FALSE (presetFile ("My Take").exists());
}

TEST_F (PresetBox, DeleteNeverReachesOutsideThePresetFolder)
{
    openBox();
    // getChildFile resolves "..", so this file sits two levels above the preset folder.
    const auto outside = folder().getChildFile ("../../x.preset");
    ASSERT_TRUE (outside.replaceWithText ("keep me"));
    ASSERT_TRUE (presetFile ("Directory").createDirectory());

    // A name starting with "~" must not resolve against the working folder either.
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    // With the working folder moved to home.root, a name resolved against it would reach one of
    // the two files made next.
    ASSERT_TRUE (home.root.setAsCurrentWorkingDirectory());
    const auto besideWorkingFolder = home.root.getChildFile ("x.preset");
    const auto inWorkingFolder = juce::File (home.root.getFullPathName() + "/~x.preset");
    ASSERT_TRUE (besideWorkingFolder.replaceWithText ("keep me"));
    ASSERT_TRUE (inWorkingFolder.replaceWithText ("keep me"));

    // Traversal with either separator, a leading "~", an entry that is a directory and a factory
    // name must each delete nothing.
    for (const auto* typed : { "../../x", "..\\..\\x", "~x", "~/x", "Directory", "INIT" })
    {
        type (typed);
        box->deletePreset();
    }
    // Put back before the checks and before the fixture removes home.root.
    previousWorkingFolder.setAsCurrentWorkingDirectory();

    EXPECT_EQ (outside.loadFileAsString(), "keep me");
    EXPECT_TRUE (besideWorkingFolder.existsAsFile());
    EXPECT_TRUE (inWorkingFolder.existsAsFile());
    EXPECT_TRUE (presetFile ("Directory").isDirectory());
    EXPECT_EQ (box->getNumItems(), 19);
}

TEST_F (PresetBox, ScanGivesUnsafeFileNamesSafeOnes)
{
    writePreset ("a|b", presetDocument ("name=\"a|b\""));

    openBox();

    EXPECT_FALSE (presetFile ("a|b").exists());
    EXPECT_TRUE (presetFile ("ab").existsAsFile());
    EXPECT_EQ (listedUserNames(), "ab");
    EXPECT_EQ (box->getItemText (box->indexOfItemId (20)), "ab");
}

// Traced: "ab" already exists, so "a|b" and "a?b" become "ab (2)" and "ab (3)" in an order the
// test does not fix; "CON" sanitises to the taken "CON_" and becomes "CON_ (2)".
TEST_F (PresetBox, ScanRenamingNeverOverwritesAnotherFile)
{
    writePreset ("ab", "first");
    writePreset ("a|b", "second");
    writePreset ("a?b", "third");
    writePreset ("CON", "fourth");
    writePreset ("CON_", "fifth");

    openBox();

    EXPECT_EQ (sortedList (box->getUserNames()), "CON_|CON_ (2)|ab|ab (2)|ab (3)");
    EXPECT_EQ (presetFile ("ab").loadFileAsString(), "first");
    EXPECT_EQ (presetFile ("CON_").loadFileAsString(), "fifth");

    juce::StringArray contents;
    for (const auto* name : { "ab (2)", "ab (3)" })
        contents.add (presetFile (name).loadFileAsString());
    // Sorted because which of the two renamed files got " (2)" is left open.
    EXPECT_EQ (sortedList (contents), "second|third");
    EXPECT_EQ (presetFile ("CON_ (2)").loadFileAsString(), "fourth");

    // A second scan finds every name safe and renames nothing.
    const auto before = fileNamesIn (folder());
    closeBox();
    openBox();
    EXPECT_EQ (fileNamesIn (folder()), before);
}

// A hidden file, a non-".preset" file and a directory named like a preset are skipped, and nothing
// inside that directory is listed; "~Tilde" is listed by its file name, not by its name attribute.
TEST_F (PresetBox, ScanListsOnlyVisiblePresetFiles)
{
    writePreset ("Keep", presetDocument ("name=\"Keep\""));
    writePreset ("~Tilde", presetDocument ("name=\"Tilde\" Power=\"0.5\""));
    writePreset (".hidden", presetDocument ("name=\"hidden\""));
    ASSERT_TRUE (folder().getChildFile ("notes.txt").replaceWithText ("not a preset"));
    ASSERT_TRUE (presetFile ("Folder").createDirectory());
    ASSERT_TRUE (presetFile ("Folder").getChildFile ("Nested.preset").replaceWithText (presetDocument ("")));

    openBox();

    EXPECT_EQ (sortedList (box->getUserNames()), "Keep|~Tilde");
    // Looked up by text because its ID depends on the listing order.
    choose (idOf ("~Tilde"));
    EXPECT_EQ (box->getCurrentName(), "~Tilde");
    EXPECT_EQ (parameter<powerIndex>().getPlainValue(), 0.5f);
}

// The first save writes "Keep"; the second overwrites it under the limit and must fail without
// touching the original bytes.
TEST_F (PresetBox, FailedSaveLeavesTheExistingFileByteForByte)
{
    // 0: the write fails outright; 64: it stops part-way without an error from the stream.
    for (const rlim_t limit : { (rlim_t) 0, (rlim_t) 64 })
    {
        SCOPED_TRACE ((int) limit);
        openBox();
        setMacros (0.1f);
        type ("Keep");
        box->savePreset();
        juce::MemoryBlock original;
        ASSERT_TRUE (presetFile ("Keep").loadFileAsData (original));
        // The 64-byte case only cuts a write part-way if the document is longer than 64 bytes.
        ASSERT_GT (original.getSize(), 64u);

        setMacros (0.8f);
        {
            // Scoped, so the limit is lifted before the file is read back.
            ScopedFileSizeLimit cap (limit);
            box->savePreset();
        }

        juce::MemoryBlock after;
        ASSERT_TRUE (presetFile ("Keep").loadFileAsData (after));
        EXPECT_EQ (after, original);
        EXPECT_EQ (box->getText(), "Err: Could not save the preset.");
        EXPECT_EQ (processor.getCurrentPreset().getName(), "Keep");

        // A new name that cannot be written gets no entry and leaves nothing behind.
        type ("Fresh");
        {
            ScopedFileSizeLimit cap (limit);
            box->savePreset();
        }
        EXPECT_EQ (listedUserNames(), "Keep");
        // Only "Keep.preset" remains: the failed write of "Fresh" leaves no partial file behind.
        EXPECT_EQ (fileNamesIn (folder()), "Keep.preset");

        // The file is removed so the next pass writes "Keep" anew under the other limit.
        closeBox();
        presetFile ("Keep").deleteFile();
    }
}

// A plain file named "Hesperon" takes the place of the first folder level, so the preset folder
// can never be created.
TEST_F (PresetBox, UnusableFolderShowsAnErrorInsteadOfFailing)
{
    // A file where the first folder level should be: nothing can be created below it.
    ASSERT_TRUE (home.root.getChildFile ("Hesperon").replaceWithText ("in the way"));

    openBox();
    EXPECT_EQ (box->getText(), "Err: Preset folder unavailable.");
    EXPECT_EQ (box->getNumItems(), 19);

    type ("Anything");
    box->savePreset();
    EXPECT_EQ (box->getText(), "Err: Could not save the preset.");
    EXPECT_TRUE (box->getUserNames().isEmpty());

    // Factory presets still load.
    choose (7);
    EXPECT_EQ (parameter<powerIndex>().getPlainValue(), 1.0f);
}

// The folder is swapped for a plain file after the box has opened; the save must fail and leave
// that file's text alone.
TEST_F (PresetBox, SaveAfterTheFolderWasReplacedByAFileFails)
{
    openBox();
    ASSERT_TRUE (folder().deleteRecursively());
    ASSERT_TRUE (folder().replaceWithText ("in the way"));

    type ("Late");
    box->savePreset();

    EXPECT_EQ (box->getText(), "Err: Could not save the preset.");
    EXPECT_TRUE (box->getUserNames().isEmpty());
    EXPECT_EQ (folder().loadFileAsString(), "in the way");
}
