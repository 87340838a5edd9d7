/*
 * Checks the editor's look-and-feel classes by drawing real sliders into component snapshots and
 * reading pixels back. CommonLAF's font is shared across instances and checked by pointer
 * identity. FilmstripBar is fed a generated strip whose pixel colours name each frame, so
 * numberedFrameAt turns a snapshot pixel into the index of the frame drawn. SVGRotator is fed
 * inline SVG text. Each look is attached to a slider with setLookAndFeel and detached again before
 * it goes out of scope, and a strip or rotor that cannot be decoded must leave the slider
 * transparent.
 */
#include "NumberedStrip.h"
#include "editor/CommonLAF.h"
#include "editor/FilmstripBar.h"
#include "editor/SVGRotator.h"

#include <gtest/gtest.h>

// The shared font follows the live instances: it appears with the first CommonLAF, keeps one
// address while any instance remains, goes with the last, and a later instance creates it again.
TEST (CommonLAF, SharedFontLivesFromTheFirstToTheLastInstance)
{
    // No CommonLAF from an earlier test in the same process may still be alive, or this first
    // check fails.
    ASSERT_EQ (CommonLAF::getSharedFont(), nullptr);
    auto first = std::make_unique<CommonLAF>();
    auto second = std::make_unique<CommonLAF>();
    const auto* font = CommonLAF::getSharedFont();
    ASSERT_NE (font, nullptr);

    first.reset();
    // The same pointer, not merely a non-null one: destroying one of two instances must not
    // rebuild the font.
    EXPECT_EQ (CommonLAF::getSharedFont(), font);
    second.reset();
    EXPECT_EQ (CommonLAF::getSharedFont(), nullptr);

    CommonLAF third;
    ASSERT_NE (CommonLAF::getSharedFont(), nullptr);
    juce::Label label;
    // Label font and colours are read from an instance created after the font was rebuilt.
    const auto labelFont = third.getLabelFont (label);
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 15.0f);
    EXPECT_EQ (labelFont.getTypefaceName(), "Arial");
    EXPECT_EQ (labelFont.getStyleFlags(), juce::Font::plain);
    EXPECT_EQ (third.findColour (juce::BubbleComponent::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (third.findColour (juce::TooltipWindow::textColourId), juce::Colour (0xffffffff));
}

namespace
{
// With 128 frames, positions 0 to 1 map onto frames 0 to 127.
constexpr int barFrames = 128;

struct BarCase
{
    double value;
    int frame;
};

// A 0-1 slider drawn by a FilmstripBar over a numbered strip.
struct BarFixture
{
    // The vertical slider gets 10 x 266 frames laid side by side, 1280 px wide; the horizontal one
    // gets 270 x 10 frames stacked, 1280 px tall. Either way each frame is 10 px along the strip,
    // the figure getFrameSize reports.
    BarFixture (bool horizontal)
        : strip (horizontal ? makeNumberedStrip (barFrames, 270, 10, true) : makeNumberedStrip (barFrames, 10, 266, false)),
          look ((const char*) strip.getData(), (int) strip.getSize(), barFrames, horizontal)
    {
        slider.setSliderStyle (horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0, 0.0);
        slider.setLookAndFeel (&look);
        // The slider is 13 px across and the frame 10, so the pixel (5, 5) that frameShown reads
        // falls inside the drawn frame in both orientations.
        slider.setBounds (horizontal ? juce::Rectangle<int> (0, 0, 270, 13) : juce::Rectangle<int> (0, 0, 13, 270));
        // Decodes the strip before any snapshot is taken; the undecodable case below shows
        // getFrameSize reading 0 when this decode fails.
        look.reloadImage();
    }

    ~BarFixture() { slider.setLookAndFeel (nullptr); }

    int frameShown (double value)
    {
        // dontSendNotification only moves the thumb, and the snapshot paints at once, so no
        // message loop has to run.
        slider.setValue (value, juce::dontSendNotification);
        return numberedFrameAt (slider.createComponentSnapshot (slider.getLocalBounds()), 5, 5);
    }

    juce::MemoryBlock strip;
    // Declared after strip because its initialiser reads strip's bytes, and members are
    // initialised in declaration order.
    FilmstripBar look;
    juce::Slider slider;
};
} // namespace

TEST (FilmstripBar, VerticalSliderShowsTheFrameOfItsPosition)
{
    BarFixture bar (false);
    EXPECT_FLOAT_EQ (bar.look.getFrameSize(), 10.0f);
    // The expected frames agree with value x 127 rounded down: 0.25 gives 31.75, so frame 31, and
    // 0.5 gives 63.5, so 63.
    for (const auto& c : { BarCase { 0.0, 0 }, BarCase { 0.25, 31 }, BarCase { 0.5, 63 }, BarCase { 1.0, 127 } })
        EXPECT_EQ (bar.frameShown (c.value), c.frame) << "value " << c.value;

    // The 10 x 266 frame sits unscaled at the slider's corner; the rest stays empty.
    const auto snapshot = bar.slider.createComponentSnapshot (bar.slider.getLocalBounds());
    // The value is still 1.0 from the last case, so the frame's last pixel, (9, 265), shows 127,
    // while one pixel to the right or below stays undrawn.
    EXPECT_EQ (numberedFrameAt (snapshot, 9, 265), 127);
    EXPECT_EQ (numberedFrameAt (snapshot, 10, 100), -1);
    EXPECT_EQ (numberedFrameAt (snapshot, 5, 266), -1);
}

TEST (FilmstripBar, HorizontalBarTakesStackedFramesLeftToRight)
{
    // The strip is stacked top to bottom, yet the bar shows frame 0 at its left end and 127 at its
    // right.
    BarFixture bar (true);
    EXPECT_FLOAT_EQ (bar.look.getFrameSize(), 10.0f);
    for (const auto& c : { BarCase { 0.0, 0 }, BarCase { 0.5, 63 }, BarCase { 1.0, 127 } })
        EXPECT_EQ (bar.frameShown (c.value), c.frame) << "value " << c.value;
}

TEST (FilmstripBar, UndecodableStripDrawsNothing)
{
    const char notAnImage[] = "not a png at all";
    // Three failing inputs: no data at all, the first four bytes of the text, and the whole text
    // with its terminator.
    for (const auto size : { 0, 4, (int) sizeof (notAnImage) })
    {
        FilmstripBar look (size == 0 ? nullptr : notAnImage, size, barFrames, false);
        look.reloadImage();
        EXPECT_FLOAT_EQ (look.getFrameSize(), 0.0f);

        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&look);
        slider.setBounds (0, 0, 13, 270);
        const auto snapshot = slider.createComponentSnapshot (slider.getLocalBounds());
        // A failed decode leaves the look drawing nothing, so the middle of the slider stays fully
        // transparent.
        EXPECT_EQ (snapshot.getPixelAt (5, 100).getAlpha(), 0);
        slider.setLookAndFeel (nullptr);
    }
}

TEST (SVGRotator, KnobSizeScalesTheRotorAndCentresThePivot)
{
    // A 64 x 64 disc that fills its whole view box, so the drawn disc is as wide as the knob size.
    const char* knob = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
        <circle cx="32" cy="32" r="32" fill="#fefefe"/></svg>)";
    SVGRotator look (nullptr, knob, nullptr);
    look.setKnobSize (29);
    // The pivot sits at half the knob size: 29 / 2 = 14.5 on both axes.
    EXPECT_FLOAT_EQ (look.getPivot().x, 14.5f);
    EXPECT_FLOAT_EQ (look.getPivot().y, 14.5f);

    juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    // The slider is 40 px but the rotor is drawn at the 29 px knob size; stretched to the bounds,
    // its disc would have covered (33, 33).
    slider.setBounds (0, 0, 40, 40);
    const auto snapshot = slider.createComponentSnapshot (slider.getLocalBounds());
    EXPECT_GT (snapshot.getPixelAt (14, 14).getAlpha(), 250);  // inside the 29 px disc
    EXPECT_EQ (snapshot.getPixelAt (33, 33).getAlpha(), 0);     // outside it
    slider.setLookAndFeel (nullptr);
}

TEST (SVGRotator, UnparsableRotorDrawsNothing)
{
    // Malformed XML must still let the look be built and attached, leaving the centre pixel
    // transparent.
    SVGRotator look (nullptr, "<svg this is not xml", nullptr);
    look.setKnobSize (29);
    juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setBounds (0, 0, 29, 29);
    const auto snapshot = slider.createComponentSnapshot (slider.getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (14, 14).getAlpha(), 0);
    slider.setLookAndFeel (nullptr);
}
