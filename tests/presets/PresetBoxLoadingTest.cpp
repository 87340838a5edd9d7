/*
 * Checks what happens when the box loads a listed user preset whose file has since turned into
 * something other than a preset, and how out-of-range or malformed values in a preset are clamped.
 * The helpers write the hostile files: seeded random bytes, an oversized but otherwise valid
 * document, and deep nesting. Each case first lists a valid file, then swaps its content before
 * the entry is chosen, so the refusal has to happen at load time and not during the scan.
 */
#include "PresetBoxFixture.h"

#include <sys/stat.h>

#include <functional>

using PresetBoxLoading = PresetBoxFixture;

namespace
{
// Deletes first because JUCE's FileOutputStream appends to an existing file; this way the bytes
// written are all the file holds.
void writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out.write (data, size);
}

void writeJunk (const juce::File& file)
{
    // Fixed seed, so every run writes the same 4096 bytes.
    juce::Random random (1234);
    juce::MemoryBlock junk (4096);
    random.fillBitsRandomly (junk.getData(), junk.getSize());
    writeBytes (file, junk.getData(), junk.getSize());
}

// 50 MB of a document that would otherwise be a valid preset.
void writeHuge (const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out << "<?xml version=\"1.0\"?>\n<PresetHandler>\n  <Ferolune name=\"Huge\" Power=\"1.0\"/>\n";
    // "<!-- padding -->" is 16 characters, repeated 65,536 times gives 1,048,576 bytes plus a
    // newline; fifty such lines make roughly 50 MB of comments around one valid element.
    const juce::String padding = juce::String::repeatedString ("<!-- padding -->", 64 * 1024) + "\n";
    const int megabytes = 50;
    for (int i = 0; i < megabytes; ++i)
        out << padding;
    out << "</PresetHandler>\n";
}

void writeDeeplyNested (const juce::File& file)
{
    const int depth = 100000; // under the file-size cap, so the nesting guard is what refuses it
    // 100,000 × 3 bytes of "<a>" plus 100,000 × 4 of "</a>" comes to 700,000 bytes.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth)));
}
} // namespace

// A listed preset whose file turns out to be something other than a preset:
// the entry leaves the list with a message, nothing loads, and the file stays
// where it is (it is the user's).
TEST_F (PresetBoxLoading, HostileFilesAreRefusedWithAMessage)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* message;
    };

    // Every case expects "Err: Bad XML." except the directory, which gets a message of its own;
    // the named pipe needs mkfifo to succeed and must be refused, not read.
    const Case cases[] {
        { "binary junk", writeJunk, "Err: Bad XML." },
        { "empty file", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ({})); }, "Err: Bad XML." },
        { "text, not XML", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("Power = 1")); }, "Err: Bad XML." },
        { "deeply nested", writeDeeplyNested, "Err: Bad XML." },
        { "50 MB", writeHuge, "Err: Bad XML." },
        { "named pipe", [] (const juce::File& f) { f.deleteFile(); ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, "Err: Bad XML." },
        { "directory", [] (const juce::File& f) { f.deleteFile(); ASSERT_TRUE (f.createDirectory()); }, "Err: Preset is a directory." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = presetFile ("Victim");

        // Listed while it is a plain file; replaced by the hostile content before it is chosen.
        writePreset ("Victim", presetDocument ("name=\"Victim\" Power=\"1.0\""));
        openBox();
        ASSERT_EQ (listedUserNames(), "Victim");
        // The swap happens after the scan, so the entry is still listed when it is chosen.
        c.make (file);

        // Macros moved off their defaults, so any partial load would show up as a change against
        // before.
        setMacros (0.25f);
        const auto before = values();
        // Item 20 is the only user entry, right after the 19 factory items.
        choose (20);

        EXPECT_EQ (box->getText(), c.message);
        EXPECT_EQ (values(), before);
        EXPECT_TRUE (box->getUserNames().isEmpty());
        EXPECT_EQ (box->getCurrentName(), "");
        EXPECT_TRUE (file.exists()) << "the file is left alone";

        closeBox();
        // The directory case needs a recursive delete; either way the path has to be free for the
        // next case's writePreset.
        if (file.isDirectory())
            file.deleteRecursively();
        else
            file.deleteFile();
    }
}

// Traced by attribute: Power 3 → 1, Focus -2 → 0, Fat "abc" → 0, Doubler 1e9 → 1, Reverb "nan" →
// 0, Delay missing → its default 0.15, Clarity "0.5xyz" → 0.5, De-Ess "" → 0, Gender "yes" → true,
// bypass "192" → on, and both gains are ignored.
TEST_F (PresetBoxLoading, OutOfRangeAndNonNumericValuesAreClamped)
{
    writePreset ("Wild", presetDocument ("name=\"Wild\" Power=\"3\" Focus=\"-2\" Fat=\"abc\" Doubler=\"1e9\" Reverb=\"nan\" "
                                         "Clarity=\"0.5xyz\" De-Ess=\"\" Gender=\"yes\" Input_Gain=\"-40\" Output_Gain=\"40\" bypass=\"192\""));
    // The gains are set away from their defaults, so finding them unchanged shows the file's ±40
    // was ignored rather than clamped.
    parameter<inputGainIndex>().setPlainValueAndNotify (5.0f, true);
    parameter<outputGainIndex>().setPlainValueAndNotify (-5.0f, true);

    openBox();
    choose (20);

    EXPECT_EQ (box->getCurrentName(), "Wild");
    EXPECT_EQ (parameter<powerIndex>().getPlainValue(), 1.0f);
    EXPECT_EQ (parameter<focusIndex>().getPlainValue(), 0.0f);
    EXPECT_EQ (parameter<fatIndex>().getPlainValue(), 0.0f);
    EXPECT_EQ (parameter<doublerIndex>().getPlainValue(), 1.0f);
    EXPECT_EQ (parameter<reverbIndex>().getPlainValue(), 0.0f);
    EXPECT_EQ (parameter<delayIndex>().getPlainValue(), 0.15f) << "missing: the default";
    EXPECT_EQ (parameter<clarityIndex>().getPlainValue(), 0.5f);
    EXPECT_EQ (parameter<deEssIndex>().getPlainValue(), 0.0f);
    EXPECT_TRUE (parameter<genderIndex>().getPlainValue());
    EXPECT_EQ (parameter<inputGainIndex>().getPlainValue(), 5.0f);
    EXPECT_EQ (parameter<outputGainIndex>().getPlainValue(), -5.0f);
    EXPECT_TRUE (processor.getPreset().bypass.load());
}
