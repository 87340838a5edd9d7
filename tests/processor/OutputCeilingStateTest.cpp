// The output ceiling in the host state: an attribute of the root, written only
// while on; states without it (every state written before it existed) restore
// with the ceiling off and sound as they did; presets leave it alone; hostile
// values fall back to off or the nearest bound.
#include "parameters/FactoryPresets.h"
#include "processor/OutputCeiling.h"
#include "ProcessorHarness.h"
#include "StateBlock.h"

#include <gtest/gtest.h>

TEST (OutputCeilingState, OnIsWrittenAfterBypassAndRestored)
{
    ProcessorHarness a;
    a.processor.setOutputCeiling (-3.44f);
    EXPECT_EQ (a.processor.getOutputCeiling(), std::optional<float> (-3.4f));
    const auto text = StateBlock::textOf (a.saveState());
    EXPECT_TRUE (text.startsWith ("<Ferolune Bypass=\"0\" OutputCeiling=\"-3.4\"><Ferolune ")) << text;

    // Restoring tells the host of the new latency, but not that the project changed.
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            latencyChanged |= details.latencyChanged;
            stateChanged |= details.nonParameterStateChanged;
        }
        bool latencyChanged = false, stateChanged = false;
    } listener;
    ProcessorHarness b;
    b.processor.addListener (&listener);
    b.loadState (a.saveState());
    b.processor.removeListener (&listener);
    EXPECT_EQ (b.processor.getOutputCeiling(), std::optional<float> (-3.4f));
    EXPECT_EQ (b.processor.getLatencySamples(), 144); // 3 ms at 48 kHz
    EXPECT_TRUE (listener.latencyChanged);
    EXPECT_FALSE (listener.stateChanged);

    // Off writes nothing, so the text is that of a build without the setting.
    a.processor.setOutputCeiling (std::nullopt);
    EXPECT_FALSE (StateBlock::textOf (a.saveState()).contains ("OutputCeiling"));
}

// An older state restores with the ceiling off (also over one that was on),
// and the plug-in then sounds exactly as one that never had the setting.
TEST (OutputCeilingState, OlderStatesRestoreWithTheCeilingOff)
{
    ProcessorHarness withCeiling, never;
    withCeiling.processor.setOutputCeiling (-1.0f);
    withCeiling.loadState (StateBlock::from (StateBlock::olderState));
    never.loadState (StateBlock::from (StateBlock::olderState));
    EXPECT_EQ (withCeiling.processor.getOutputCeiling(), std::nullopt);
    EXPECT_EQ (withCeiling.processor.getLatencySamples(), 0);
    EXPECT_EQ (StateBlock::textOf (withCeiling.saveState()), juce::String (StateBlock::olderState));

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

    h.loadState (StateBlock::from ("<Other Bypass=\"0\" OutputCeiling=\"-9.0\"/>"));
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
        h.loadState (StateBlock::from (root.toString()));
        EXPECT_EQ (h.processor.getOutputCeiling(), c.read);
        EXPECT_EQ (h.processor.getLatencySamples(), c.read.has_value() ? 144 : 0);
    }

    ProcessorHarness h;
    h.processor.setOutputCeiling (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (h.processor.getOutputCeiling(), std::nullopt);
    h.processor.setOutputCeiling (-0.04f);
    EXPECT_EQ (OutputCeiling::toText (*h.processor.getOutputCeiling()), "0.0");
}
