// MATCH and RIDE in the host state: root attributes written only while on;
// states without them (every state written before they existed) restore with
// both off and sound as they did; presets and the A/B slots leave them alone;
// hostile values fall back to off or the nearest bound.
#include "parameters/FactoryPresets.h"
#include "processor/LoudnessSettings.h"
#include "ProcessorHarness.h"
#include "StateBlock.h"

#include <gtest/gtest.h>

#include <limits>

TEST (LoudnessState, OnIsWrittenAndRestoredOffWritesNothing)
{
    ProcessorHarness a;
    a.processor.setLoudnessMatch (true);
    a.processor.setRideTarget (-20.04f);
    EXPECT_EQ (a.processor.getRideTarget(), std::optional<float> (-20.0f));
    const auto text = StateBlock::textOf (a.saveState());
    EXPECT_TRUE (text.startsWith ("<Ferolune Bypass=\"0\" LoudnessMatch=\"1\" RideTarget=\"-20.0\"><Ferolune ")) << text;

    ProcessorHarness b;
    b.loadState (a.saveState());
    EXPECT_TRUE (b.processor.isLoudnessMatchOn());
    EXPECT_EQ (b.processor.getRideTarget(), std::optional<float> (-20.0f));
    EXPECT_EQ (b.processor.getLatencySamples(), 0);

    // Off again, the text is byte for byte that of a processor that never had them.
    a.processor.setLoudnessMatch (false);
    a.processor.setRideTarget (std::nullopt);
    ProcessorHarness never;
    EXPECT_EQ (StateBlock::textOf (a.saveState()), StateBlock::textOf (never.saveState()));
    // The next switch on returns to the last target.
    EXPECT_EQ (a.processor.getRideSwitchBackLufs(), -20.0f);
}

// An older state switches both off (also over a processor that had them on),
// and the plug-in then sounds exactly as one that never had them; a switch
// off while audio plays brings both gains back to 0 dB within 100 ms.
TEST (LoudnessState, OlderStatesRestoreWithBothOff)
{
    ProcessorHarness had, never;
    had.processor.setLoudnessMatch (true);
    had.processor.setRideTarget (-14.0f);
    had.loadState (StateBlock::from (StateBlock::olderState));
    never.loadState (StateBlock::from (StateBlock::olderState));
    EXPECT_FALSE (had.processor.isLoudnessMatchOn());
    EXPECT_EQ (had.processor.getRideTarget(), std::nullopt);
    EXPECT_EQ (StateBlock::textOf (had.saveState()), juce::String (StateBlock::olderState));

    auto a = makeStereoTone (4096, 0.5f), b = a;
    had.process (a);
    never.process (b);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " sample " << i;

    // Quiet speech-level tone: RIDE lifts it, MATCH lowers what the chain adds.
    ProcessorHarness playing;
    playing.processor.setLoudnessMatch (true);
    playing.processor.setRideTarget (-14.0f);
    for (int block = 0; block < 200; ++block)
    {
        auto tone = makeStereoTone (480, 0.05f);
        playing.process (tone);
    }
    EXPECT_GT (playing.processor.getRideGainDb(), 3.0f);
    EXPECT_LT (std::abs (playing.processor.getMatchGainDb()), 24.0f);
    playing.loadState (StateBlock::from (StateBlock::olderState));
    for (int block = 0; block < 10; ++block)
    {
        auto tone = makeStereoTone (480, 0.05f);
        playing.process (tone);
    }
    EXPECT_EQ (playing.processor.getRideGainDb(), 0.0f);
    EXPECT_EQ (playing.processor.getMatchGainDb(), 0.0f);
}

TEST (LoudnessState, PresetsSlotsAndForeignStatesLeaveThemAlone)
{
    ProcessorHarness h;
    h.processor.setLoudnessMatch (true);
    h.processor.setRideTarget (-25.0f);
    for (const auto* text : FactoryPresets::texts)
        h.processor.getPreset().applyPreset (*juce::parseXML (text));
    h.processor.getSession().switchSlots();
    h.processor.getSession().copyToOther();
    h.processor.getSession().switchSlots();
    h.loadState (StateBlock::from ("<Other Bypass=\"0\" LoudnessMatch=\"0\"/>"));
    EXPECT_TRUE (h.processor.isLoudnessMatchOn());
    EXPECT_EQ (h.processor.getRideTarget(), std::optional<float> (-25.0f));
}

TEST (LoudnessState, HostileValuesFallBackToOffOrTheNearestBound)
{
    struct Case { const char* text; bool match; std::optional<float> ride; };
    const Case cases[] = { { "1", true, -10.0f }, { "-18.0", true, -18.0f }, { " -22.24 ", true, -22.2f },
                           { "0", false, -10.0f }, { "-40", true, -30.0f }, { "3", true, -10.0f },
                           { "-1e300", true, -30.0f }, { "99999999999999999999", true, -10.0f },
                           { "nan", false, std::nullopt }, { "inf", false, std::nullopt }, { "abc", false, std::nullopt },
                           { "", false, std::nullopt }, { "-18dB", false, std::nullopt }, { "-1,5", false, std::nullopt } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ProcessorHarness h;
        h.processor.setLoudnessMatch (! c.match);
        h.processor.setRideTarget (-12.0f);
        juce::XmlElement root ("Ferolune");
        root.setAttribute (LoudnessSettings::matchAttribute, c.text);
        root.setAttribute (LoudnessSettings::rideAttribute, c.text);
        h.loadState (StateBlock::from (root.toString()));
        EXPECT_EQ (h.processor.isLoudnessMatchOn(), c.match);
        EXPECT_EQ (h.processor.getRideTarget(), c.ride);
    }

    ProcessorHarness h;
    h.processor.setRideTarget (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (h.processor.getRideTarget(), std::nullopt);
    h.processor.setRideTarget (-5.0f);
    EXPECT_EQ (h.processor.getRideTarget(), std::optional<float> (-10.0f));
}
