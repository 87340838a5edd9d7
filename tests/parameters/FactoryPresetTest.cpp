/*
 * Checks the built-in preset texts and the preset file writer. The first test parses each entry of
 * FactoryPresets::texts with XmlSafety::parse and compares it, attribute by attribute, with a
 * table kept here in the same order. The second applies one parsed text through the processor's
 * preset object and checks what it changes. The third saves the current parameters to a file and
 * compares the exact text.
 */
#include "parameters/FactoryPresets.h"
#include "parameters/XmlSafety.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (FactoryPresets, TextsParseToTheTable)
{
    // One expected preset: eight effect amounts and two gains as floats, gender and bypass as
    // integers, in the order the initialisers below use.
    struct Row { const char* name; float power, focus, fat, doubler, reverb, delay, clarity, deEss; int gender; float inputGain, outputGain; int bypass; };
    const Row table[] = {
        { "INIT", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { "80's", 0.74f, 0.52f, 0.22f, 0.53f, 0.31f, 0.29f, 0.71f, 0.3f, 0, -6, 0, 1 },
        { "EDM Female", 0.79f, 0.31f, 0.51f, 0.27f, 0.69f, 0.43f, 0.35f, 0.3f, 1, -7, 0, 1 },
        { "EDM Male", 0.66f, 0.37f, 0.53f, 0.48f, 0.62f, 0.48f, 0.25f, 0.59f, 0, -4, 0, 1 },
        { "Female Super Spacial", 0.62f, 0.47f, 0.42f, 0.5f, 0.7f, 0.56f, 0.45f, 0.3f, 1, -2, 0, 0 },
        { "Female Sweet Voice", 0.67f, 0.52f, 0.42f, 0.3f, 0.53f, 0.4f, 0.45f, 0.3f, 1, -2, 0, 0 },
        { "Full Power", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { "Indie rock", 0.18f, 0.3f, 0.68f, 0.49f, 0.67f, 0.51f, 0.27f, 0.3f, 0, 0, 0, 0 },
        { "Just Delay", 0, 0, 0, 0, 0, 0.41f, 0, 0, 0, 0, 0, 0 },
        { "Just Reverb", 0, 0, 0, 0, 0.52f, 0, 0, 0, 0, 0, 0, 0 },
        { "Male Super Spacial", 0.68f, 0.46f, 0.55f, 0.42f, 0.7f, 0.56f, 0.5f, 0.3f, 0, -2, 0, 0 },
        { "MPB Female", 0.69f, 0.52f, 0.42f, 0.3f, 0.43f, 0.19f, 0.45f, 0.3f, 1, -2, 0, 0 },
        { "MPB Male", 0.36f, 0.35f, 0.47f, 0.3f, 0.41f, 0.07f, 0.36f, 0.3f, 0, 0, 0, 0 },
        { "Pop Rock Female", 0.44f, 0.25f, 0.56f, 0.13f, 0.21f, 0.22f, 0.32f, 0.27f, 1, -5, 0, 0 },
        { "Pop Rock Male", 0.57f, 0.25f, 0.42f, 0.13f, 0.21f, 0.22f, 0.51f, 0.27f, 0, -5, 0, 0 },
        { "Rap 2", 0.89f, 0.74f, 0.01f, 0, 0.03f, 0, 0.66f, 0, 0, 0, -5, 1 },
        { "Rap", 0.36f, 0.31f, 0, 0.12f, 0.1f, 0.01f, 0.25f, 0.3f, 0, -6, 0, 1 },
        { "Sertanejo Female", 0.79f, 0.31f, 0.47f, 0.1f, 0.3f, 0.2f, 0.62f, 0.3f, 1, -7, 0, 192 },
        { "Sertanejo Male", 0.86f, 0.42f, 0.36f, 0.07f, 0.26f, 0.11f, 0.68f, 0.3f, 0, -4, 0, 192 },
    };
    // Fails the build, not the run, when a preset is added or removed without the table, so the
    // index loop stays inside both arrays.
    static_assert (std::size (table) == FactoryPresets::count);

    for (size_t i = 0; i < FactoryPresets::count; ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (row.name);
        const juce::String text (FactoryPresets::texts[i]);
        // The fifth entry is the empty text after the final line feed.
        EXPECT_EQ (juce::StringArray::fromLines (text).size(), 5); // four lines, each ending in a line feed
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" ?>\n<PresetHandler>\n\t<Ferolune name="));
        EXPECT_TRUE (text.endsWith ("/>\n</PresetHandler>\n"));

        const auto root = XmlSafety::parse (text);
        ASSERT_NE (root, nullptr);
        const auto* e = root->getChildByName ("Ferolune");
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->getStringAttribute ("name"), row.name);
        const std::pair<const char*, float> floats[] = { { "Power", row.power }, { "Focus", row.focus }, { "Fat", row.fat },
                                                         { "Doubler", row.doubler }, { "Reverb", row.reverb }, { "Delay", row.delay },
                                                         { "Clarity", row.clarity }, { "De-Ess", row.deEss },
                                                         { "Input_Gain", row.inputGain }, { "Output_Gain", row.outputGain } };
        for (auto [attribute, expected] : floats)
            EXPECT_EQ ((float) e->getDoubleAttribute (attribute), expected) << attribute;
        EXPECT_EQ (e->getIntAttribute ("Gender"), row.gender);
        EXPECT_EQ (e->getIntAttribute ("bypass"), row.bypass);
        // 13 is the name, the ten floats above, Gender and bypass; any further attribute in a text
        // fails here.
        EXPECT_EQ (e->getNumAttributes(), 13);
    }
}

TEST (FactoryPresets, ApplyingOneLeavesTheGainsAlone)
{
    ProcessorHarness h;
    // Both gains are moved off their defaults, so keeping them can be told apart from resetting
    // them.
    h.value<inputGainIndex>().setPlainValueAndNotify (3.0f, true);
    h.value<outputGainIndex>().setPlainValueAndNotify (-2.0f, true);

    const auto root = XmlSafety::parse (juce::String (FactoryPresets::texts[1])); // "80's", Input_Gain -6
    h.processor.getPreset().applyPreset (*root);

    EXPECT_EQ (h.processor.getCurrentPreset().getName(), "80's");
    EXPECT_EQ (h.value<powerIndex>().getPlainValue(), 0.74f);
    // The preset object's own bypass flag follows the text's bypass 1; this is not the processor's
    // bypass switch.
    EXPECT_TRUE (h.processor.getPreset().bypass.load());
    // The text's Input_Gain of -6 is not applied: the gains stay at 3 and -2.
    EXPECT_EQ (h.value<inputGainIndex>().getPlainValue(), 3.0f);
    EXPECT_EQ (h.value<outputGainIndex>().getPlainValue(), -2.0f);
}

TEST (PresetFile, IsWrittenAtomicallyWithOnlyPresetParameters)
{
    // createTempFile only supplies an unused name; createDirectory makes it a folder, which is
    // removed at the end.
    const auto folder = juce::File::createTempFile ("presets");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Mine.preset");

    ProcessorHarness h;
    h.value<fatIndex>().setPlainValueAndNotify (0.25f, true);
    ASSERT_TRUE (h.processor.getPreset().savePresetFile (file, "Mine"));
    // Only the preset parameters are written, with no Input_Gain or Output_Gain. Fat at 0.25
    // prints exactly; the others hold 0.15f, printed in full as a double.
    EXPECT_EQ (file.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PresetHandler>\r\n"
               "  <Ferolune name=\"Mine\" Power=\"0.1500000059604645\" Focus=\"0.1500000059604645\"\r\n"
               "            Fat=\"0.25\" Doubler=\"0.1500000059604645\" Reverb=\"0.1500000059604645\"\r\n"
               "            Delay=\"0.1500000059604645\" Clarity=\"0.1500000059604645\" De-Ess=\"0.1500000059604645\"\r\n"
               "            Gender=\"0\" bypass=\"0\"/>\r\n</PresetHandler>\r\n");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left behind

    // A write that cannot happen leaves the old file alone and says so.
    const auto blocked = folder.getChildFile ("blocked");
    // A plain file in a folder's place, so no path below it can be created.
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    EXPECT_FALSE (h.processor.getPreset().savePresetFile (blocked.getChildFile ("x.preset"), "x"));
    folder.deleteRecursively();
}
