// The output ceiling in the host state: an attribute of the root, written only
// while on; states without it (every state written before it existed) restore
// with the ceiling off and sound as they did; presets leave it alone; hostile
// values fall back to off or the nearest bound.
#include "parameters/FactoryPresets.h"
#include "processor/OutputCeiling.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

juce::String stateText (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// A state as the plug-in wrote it before the ceiling existed.
const char* const stateBeforeTheCeiling =
    "<Ferolune Bypass=\"0\"><Ferolune name=\"Take\" Power=\"0.7400000095367432\" Focus=\"0.1500000059604645\" "
    "Fat=\"0.1500000059604645\" Doubler=\"0.1500000059604645\" Reverb=\"0.1500000059604645\" "
    "Delay=\"0.1500000059604645\" Clarity=\"0.1500000059604645\" De-Ess=\"0.1500000059604645\" Gender=\"1\" "
    "Input_Gain=\"-6.0\" Output_Gain=\"0.0\" bypass=\"0\"/></Ferolune>";
} // namespace

TEST (OutputCeilingState, OnIsWrittenAfterBypassAndRestored)
{
    ProcessorHarness a;
    a.processor.setOutputCeiling (-3.44f);
    EXPECT_EQ (a.processor.getOutputCeiling(), std::optional<float> (-3.4f));
    const auto text = stateText (a.saveState());
    EXPECT_TRUE (text.startsWith ("<Ferolune Bypass=\"0\" OutputCeiling=\"-3.4\"><Ferolune ")) << text;

    ProcessorHarness b;
    b.loadState (a.saveState());
    EXPECT_EQ (b.processor.getOutputCeiling(), std::optional<float> (-3.4f));
    EXPECT_EQ (b.processor.getLatencySamples(), 96);

    // Off writes nothing, so the text is that of a build without the setting.
    a.processor.setOutputCeiling (std::nullopt);
    EXPECT_FALSE (stateText (a.saveState()).contains ("OutputCeiling"));
}

// An older state restores with the ceiling off (also over one that was on),
// and the plug-in then sounds exactly as one that never had the setting.
TEST (OutputCeilingState, OlderStatesRestoreWithTheCeilingOff)
{
    ProcessorHarness withCeiling, never;
    withCeiling.processor.setOutputCeiling (-1.0f);
    withCeiling.loadState (wrap (stateBeforeTheCeiling));
    never.loadState (wrap (stateBeforeTheCeiling));
    EXPECT_EQ (withCeiling.processor.getOutputCeiling(), std::nullopt);
    EXPECT_EQ (withCeiling.processor.getLatencySamples(), 0);
    EXPECT_EQ (stateText (withCeiling.saveState()), juce::String (stateBeforeTheCeiling));

    auto a = makeStereoTone (2048, 0.9f), b = a;
    withCeiling.process (a);
    never.process (b);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

// Presets, factory and user, carry no ceiling and leave it as it is; a state
// under another root tag leaves it alone too.
TEST (OutputCeilingState, PresetsAndForeignStatesLeaveItAlone)
{
    ProcessorHarness h;
    h.processor.setOutputCeiling (-4.0f);
    for (const auto* text : FactoryPresets::texts)
        h.processor.getPreset().applyPreset (*juce::parseXML (text));
    EXPECT_EQ (h.processor.getOutputCeiling(), std::optional<float> (-4.0f));

    h.loadState (wrap ("<Other Bypass=\"0\" OutputCeiling=\"-9.0\"/>"));
    EXPECT_EQ (h.processor.getOutputCeiling(), std::optional<float> (-4.0f));
}

TEST (OutputCeilingState, HostileValuesFallBackToOffOrTheNearestBound)
{
    struct Case { const char* text; std::optional<float> read; };
    const Case cases[] = { { "-1.0", -1.0f }, { " -2.5 ", -2.5f }, { "-3.45", -3.5f }, { "-0.04", 0.0f }, { "-40", -12.0f },
                           { "7.5", 0.0f }, { "1e1", 0.0f }, { "-1e300", -12.0f }, { "nan", std::nullopt },
                           { "inf", std::nullopt }, { "-inf", std::nullopt }, { "abc", std::nullopt }, { "", std::nullopt },
                           { "-", std::nullopt }, { "-1,5", std::nullopt }, { "-3dB", std::nullopt } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ProcessorHarness h;
        h.processor.setOutputCeiling (-6.0f);
        juce::XmlElement root ("Ferolune");
        root.setAttribute (OutputCeiling::attributeName, c.text);
        h.loadState (wrap (root.toString()));
        EXPECT_EQ (h.processor.getOutputCeiling(), c.read);
        EXPECT_EQ (h.processor.getLatencySamples(), c.read.has_value() ? 96 : 0);
    }

    ProcessorHarness h;
    h.processor.setOutputCeiling (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (h.processor.getOutputCeiling(), std::nullopt);
    h.processor.setOutputCeiling (-0.04f);
    EXPECT_EQ (OutputCeiling::toText (*h.processor.getOutputCeiling()), "0.0");
}
