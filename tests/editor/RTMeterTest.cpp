/*
 * Checks RTMeter, which polls a level through levelSource on refresh, turns it into a display
 * value and draws the matching frame of its FilmstripMeter look. The fixture wires up a 101-frame
 * numbered strip so that a snapshot pixel names the frame drawn. A swapped-in cached component
 * image counts repaint requests without a screen.
 */
#include "NumberedStrip.h"
#include "editor/FilmstripMeter.h"
#include "editor/RTMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int meterFrames = 101;

// Counts the repaints a component asks for: a component with a cached image
// reports every repaint to it, also when it is not on screen.
struct RepaintCounter : juce::CachedComponentImage
{
    // Every invalidation counts as one repaint request; painting itself does nothing.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
    int count = 0;
};

// A meter as the editor sets it up, over a numbered strip, fed by `level`.
struct MeterDisplay : ::testing::Test
{
    MeterDisplay()
    {
        look.reloadImage();
        meter.levelSource = [this] { return level; };
        meter.minimum = -60.0f;
        meter.maximum = 9.3f;
        meter.decibels = true;
        meter.look = &look;
        // 17 x 255 fits inside one 19 x 274 frame, so the pixel at (8, 100) lies in the drawn
        // frame.
        meter.setBounds (0, 0, 17, 255);
        meter.setVisible (true);
    }

    ~MeterDisplay() override { meter.look = nullptr; }

    int frameShown()
    {
        return numberedFrameAt (meter.createComponentSnapshot (meter.getLocalBounds()), 8, 100);
    }

    juce::MemoryBlock strip = makeNumberedStrip (meterFrames, 19, 274, false);
    // Declared after strip so that its initialiser reads an already filled block.
    FilmstripMeter look { strip.getData(), (int) strip.getSize(), meterFrames };
    RTMeter meter;
    float level = 0.0f;
};

struct LevelCase
{
    float level;
    int frame;
};
} // namespace

TEST_F (MeterDisplay, LevelsShowTheirFramesOnADecibelScale)
{
    // These agree with the level's place in the -60 to 9.3 dB range times 101, rounded down and
    // capped at 100: 0.1 is -20 dB, and 40 / 69.3 x 101 = 58.3, so frame 58; 2.9175 is about 9.3
    // dB, the top, and 101 caps at 100.
    const LevelCase cases[] { { 0.0f, 0 }, { 0.001f, 0 }, { 0.01f, 29 }, { 0.1f, 58 }, { 0.5f, 78 },
                              { 1.0f, 87 }, { 2.0f, 96 }, { 2.9175f, 100 }, { 100.0f, 100 } };
    for (const auto& c : cases)
    {
        level = c.level;
        meter.refresh();
        EXPECT_EQ (frameShown(), c.frame) << "level " << c.level;
    }
}

TEST_F (MeterDisplay, LinearScaleWithoutDecibels)
{
    meter.decibels = false;
    meter.minimum = 0.0f;
    meter.maximum = 1.0f;
    level = 0.5f;
    meter.refresh();
    EXPECT_FLOAT_EQ (meter.value, 0.5f);
    EXPECT_EQ (frameShown(), 50); // 101 x 0.5
}

TEST_F (MeterDisplay, RepaintsOnlyWhenTheDisplayCanChange)
{
    auto* counter = new RepaintCounter();
    // setCachedComponentImage takes ownership, so counter is never deleted here and stays valid
    // while meter lives.
    meter.setCachedComponentImage (counter); // owned by the meter
    auto repaintsAfterPolling = [&] (float newLevel) {
        level = newLevel;
        counter->count = 0;
        meter.refresh();
        return counter->count;
    };

    // A repaint is asked only when the shown value moves inside the range: levels below -60 dB,
    // changes under 0.0001 dB and levels pinned above 9.3 dB ask for none.
    EXPECT_EQ (repaintsAfterPolling (0.0f), 1) << "0 to -inf dB";
    EXPECT_EQ (repaintsAfterPolling (0.0f), 0) << "silence stays silent";
    EXPECT_EQ (repaintsAfterPolling (0.0005f), 0) << "still below the range";
    EXPECT_EQ (repaintsAfterPolling (0.5f), 1);
    EXPECT_EQ (repaintsAfterPolling (0.5f), 0) << "steady level";
    EXPECT_EQ (repaintsAfterPolling (0.5f * 1.000001f), 0) << "a change below 0.0001 dB";
    EXPECT_EQ (repaintsAfterPolling (10.0f), 1) << "into the top of the range";
    EXPECT_EQ (repaintsAfterPolling (20.0f), 0) << "pinned above the range";
    EXPECT_EQ (repaintsAfterPolling (-1.0f), 0) << "a negative level gives NaN dB";
    // The NaN from -1 is not stored: value keeps the reading for 20.0, that is 20 log10 20, about
    // 26 dB.
    EXPECT_FLOAT_EQ (meter.value, 20.0f * std::log10 (20.0f));
    EXPECT_EQ (repaintsAfterPolling (0.5f), 1);
}

TEST_F (MeterDisplay, FrameRuleClampsAndShowsNonFiniteAsUnlit)
{
    const auto inf = std::numeric_limits<float>::infinity();
    // Non-finite fractions show frame 0, the unlit one, and never the top; finite ones clamp to 0
    // to 100.
    EXPECT_EQ (look.frameFor (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (look.frameFor (-inf), 0);
    EXPECT_EQ (look.frameFor (inf), 0);
    EXPECT_EQ (look.frameFor (-0.5f), 0);
    EXPECT_EQ (look.frameFor (100.0f / 101.0f), 100);
    EXPECT_EQ (look.frameFor (99.0f / 101.0f), 99);
    EXPECT_EQ (look.frameFor (1.0e30f), 100);
}

TEST_F (MeterDisplay, WithoutALookNothingIsDrawn)
{
    // With no look the meter draws nothing, so the pixel matches no strip colour.
    meter.look = nullptr;
    level = 1.0f;
    meter.refresh();
    EXPECT_EQ (frameShown(), -1);
}
