#include "EditorFixture.h"
#include "editor/RTMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int dense = 2;

// Brightness along a row or a column of an image.
// From 4 logical px inside a left edge at `edgeX` outwards to it.
std::vector<float> outwardRowOf (const juce::Image& image, int y, int edgeX)
{
    std::vector<float> values;
    for (int x = edgeX + 4 * dense; x >= edgeX; --x)
        values.push_back (image.getPixelAt (x, y).getBrightness());
    return values;
}

std::vector<float> columnOf (const juce::Image& image, int x, int fromY, int toY)
{
    std::vector<float> values;
    for (int y = fromY; y < toY; ++y)
        values.push_back (image.getPixelAt (x, y).getBrightness());
    return values;
}

// Width in pixels of the 10-90 % rise from the first value to the brightest
// one, with linear interpolation between samples.
double riseWidth (const std::vector<float>& profile)
{
    const auto low = profile.front();
    const auto peak = std::max_element (profile.begin(), profile.end());
    const auto high = *peak;
    auto crossing = [&] (float fraction) {
        const auto level = low + fraction * (high - low);
        for (size_t i = 1; i <= (size_t) (peak - profile.begin()); ++i)
            if (profile[i] >= level)
                return (double) (i - 1) + (double) (level - profile[i - 1]) / (double) (profile[i] - profile[i - 1]);
        return (double) profile.size();
    };
    return crossing (0.9f) - crossing (0.1f);
}

// A scale-1 image drawn into `size` (logical px) at twice the size, over the
// left panel's colour, with `margin` px around it, as an editor without dense
// artwork would show it: the rise this test must not see.
juce::Image upscaled (const juce::Image& image, juce::Point<int> size, int margin)
{
    juce::Image big (juce::Image::ARGB, (size.x + 2 * margin) * dense, (size.y + 2 * margin) * dense, true);
    juce::Graphics g (big);
    g.fillAll (juce::Colour (0xff151b1d));
    g.addTransform (juce::AffineTransform::scale ((float) dense));
    g.drawImage (image, margin, margin, size.x, size.y, 0, 0, image.getWidth(), image.getHeight());
    return big;
}
} // namespace

class DenseEditor : public EditorWindow
{
protected:
    juce::Image denseSnapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, (float) dense); }

    // True when the snapshot shows the pixels of `image` from (srcX, 0) at (x, y), over `size`.
    static bool showsPixels (const juce::Image& shot, int x, int y, const juce::Image& image, int srcX, juce::Point<int> size)
    {
        for (int dy = 0; dy < size.y; ++dy)
            for (int dx = 0; dx < size.x; ++dx)
            {
                const auto expected = image.getPixelAt (srcX + dx, dy);
                if (expected.getAlpha() == 255 && shot.getPixelAt (x + dx, y + dy) != expected)
                    return false;
            }
        return true;
    }

    void lightInputMeter (float level)
    {
        juce::AudioBuffer<float> block (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), level, 512);
        host.process (block);
        child<RTMeter> ("inputMeter").refresh();
    }

    const juce::Image denseGreenBar = decode (FeroluneData::bar_green_2x_png, FeroluneData::bar_green_2x_pngSize);
    const juce::Image denseMeter = decode (FeroluneData::meter_2x_png, FeroluneData::meter_2x_pngSize);
    const juce::Image denseSwitchUp = decode (FeroluneData::switch_up_2x_png, FeroluneData::switch_up_2x_pngSize);
    const juce::Image denseButton = decode (FeroluneData::button_2x_png, FeroluneData::button_2x_pngSize);
    const juce::Image denseArrowLeft = decode (FeroluneData::arrow_left_2x_png, FeroluneData::arrow_left_2x_pngSize);
};

TEST_F (DenseEditor, AtScaleTwoTheDenseArtworkIsDrawnPixelForPixel)
{
    open();
    lightInputMeter (1.0f); // frame 87
    const auto shot = denseSnapshot();
    save (shot, "editor_en_2x.png");
    ASSERT_EQ (shot.getWidth(), 1800);
    ASSERT_EQ (shot.getHeight(), 1080);

    using namespace EditorLayout;
    const auto bar = macroSliders[0] * dense;
    EXPECT_TRUE (showsPixels (shot, bar.getX(), bar.getY(), denseGreenBar, 19 * barFrameWidth * dense, { barFrameWidth * dense, barFrameHeight * dense }));
    const auto meter = EditorLayout::inputMeter * dense;
    EXPECT_TRUE (showsPixels (shot, meter.getX(), meter.getY(), denseMeter, 87 * meterFrameWidth * dense, { meter.getWidth(), meter.getHeight() }));
    const auto gender = genderSwitch * dense;
    EXPECT_TRUE (showsPixels (shot, gender.getX(), gender.getY(), denseSwitchUp, 0, { denseSwitchUp.getWidth(), denseSwitchUp.getHeight() }));
    const auto saveFace = EditorLayout::saveButton * dense;
    // The caption lies over the middle of the face; compare its rim above the caption.
    EXPECT_TRUE (showsPixels (shot, saveFace.getX(), saveFace.getY(), denseButton, 0, { denseButton.getWidth(), 6 }));
    const auto previous = previousArrow * dense;
    EXPECT_TRUE (showsPixels (shot, previous.getX(), previous.getY(), denseArrowLeft, 0, { denseArrowLeft.getWidth(), denseArrowLeft.getHeight() }));
}

TEST_F (DenseEditor, EdgesRiseWithinOnePhysicalPixelAndAHalf)
{
    open();
    lightInputMeter (1.0f);
    const auto shot = denseSnapshot();
    constexpr double sharp = 1.5; // physical px; a 1x frame blown up spans about 2-3

    // Power at its default shows frame 19: the white line on top of the fill
    // starts 226 px down the bar; measured down the bar's middle, from the track.
    const auto bar = EditorLayout::macroSliders[0];
    const auto barX = (bar.getX() + 5) * dense;
    const auto lineTop = (bar.getY() + 226) * dense;
    const auto barEdge = columnOf (shot, barX, lineTop - 6, lineTop + 3);
    EXPECT_LE (riseWidth (barEdge), sharp) << "bar fill";

    // The switch's left outline, from the dark body out to the outline, below the lever.
    const auto gender = EditorLayout::genderSwitch;
    const auto switchRow = (gender.getY() + 40) * dense;
    const auto switchEdge = outwardRowOf (shot, switchRow, gender.getX() * dense);
    EXPECT_LE (riseWidth (switchEdge), sharp) << "switch outline";

    // The lowest segment of the lit meter, from the gap above it.
    const auto meter = EditorLayout::inputMeter;
    const auto meterX = (meter.getX() + 8) * dense;
    const auto segmentTop = (meter.getY() + 250) * dense;
    const auto meterEdge = columnOf (shot, meterX, segmentTop - 2, segmentTop + 4);
    EXPECT_LE (riseWidth (meterEdge), sharp) << "meter segment";

    // The measure itself tells blown-up scale-1 pictures from sharp ones.
    constexpr int margin = 3;
    const auto frame19 = greenBar.getClippedImage ({ 19 * EditorLayout::barFrameWidth, 0, EditorLayout::barFrameWidth, EditorLayout::barFrameHeight });
    const auto blownUpBar = upscaled (frame19, { EditorLayout::barFrameWidth, EditorLayout::barFrameHeight }, margin);
    EXPECT_GT (riseWidth (columnOf (blownUpBar, (margin + 5) * dense, (margin + 226) * dense - 6, (margin + 226) * dense + 3)), sharp);
    const auto switchUp = decode (FeroluneData::switch_up_png, FeroluneData::switch_up_pngSize);
    const auto blownUpSwitch = upscaled (switchUp, { gender.getWidth(), gender.getHeight() }, margin);
    EXPECT_GT (riseWidth (outwardRowOf (blownUpSwitch, (margin + 40) * dense, margin * dense)), sharp);
    const auto frame87 = meterStrip.getClippedImage ({ 87 * EditorLayout::meterFrameWidth, 0, EditorLayout::meterFrameWidth, EditorLayout::meterFrameHeight });
    const auto blownUpMeter = upscaled (frame87, { EditorLayout::meterFrameWidth, EditorLayout::meterFrameHeight }, margin);
    EXPECT_GT (riseWidth (columnOf (blownUpMeter, (margin + 8) * dense, (margin + 250) * dense - 2, (margin + 250) * dense + 4)), sharp);
}

TEST_F (DenseEditor, AtScaleOneTheScaleOneArtworkIsDrawn)
{
    open();
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (barShows (shot, 0, greenBar, 19));

    // The switch as a plain juce::ImageButton shows it: the 22 x 58 image fitted into the 20 x 53 button.
    juce::ImageButton plain;
    const auto up = decode (FeroluneData::switch_up_png, FeroluneData::switch_up_pngSize);
    const auto down = decode (FeroluneData::switch_down_png, FeroluneData::switch_down_pngSize);
    plain.setImages (false, true, true, up, 1.0f, {}, {}, 1.0f, {}, down, 1.0f, {}, 0.0f);
    plain.setBounds (EditorLayout::genderSwitch.withZeroOrigin());
    const auto expected = plain.createComponentSnapshot (plain.getLocalBounds());
    const auto gender = EditorLayout::genderSwitch;
    int same = 0, opaque = 0;
    for (int y = 0; y < gender.getHeight(); ++y)
        for (int x = 0; x < gender.getWidth(); ++x)
            if (expected.getPixelAt (x, y).getAlpha() == 255)
            {
                ++opaque;
                same += expected.getPixelAt (x, y) == shot.getPixelAt (gender.getX() + x, gender.getY() + y) ? 1 : 0;
            }
    EXPECT_GT (opaque, 500);
    EXPECT_EQ (same, opaque);
}

namespace
{
// The golden picture in `file`; rewritten from `shot` first when
// FEROLUNE_REGENERATE_GOLDEN=1 (after an intended change of the window).
juce::Image goldenPicture (const char* file, const juce::Image& shot)
{
    const juce::File golden (file);
    if (juce::SystemStats::getEnvironmentVariable ("FEROLUNE_REGENERATE_GOLDEN", {}) == "1")
    {
        juce::MemoryOutputStream png;
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, png));
        EXPECT_TRUE (golden.replaceWithData (png.getData(), png.getDataSize()));
    }
    auto expected = juce::ImageFileFormat::loadFrom (golden);
    EXPECT_TRUE (expected.isValid()) << golden.getFullPathName();
    return expected;
}

// Pixels of `shot` that differ from `expected`, outside the `ignored` areas.
int differingPixels (const juce::Image& shot, const juce::Image& expected, const std::vector<juce::Rectangle<int>>& ignored = {})
{
    auto isIgnored = [&ignored] (int x, int y) {
        return std::any_of (ignored.begin(), ignored.end(), [x, y] (const auto& area) { return area.contains (x, y); });
    };
    int differing = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (! isIgnored (x, y))
                differing += shot.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    return differing;
}
} // namespace

TEST_F (DenseEditor, AtScaleOneTheWindowLooksAsItDidBefore)
{
    open();
    const auto shot = snapshot();
    const auto expected = goldenPicture (FEROLUNE_EDITOR_GOLDEN, shot);
    ASSERT_EQ (expected.getBounds(), shot.getBounds());
    // RIDE and MATCH came after the golden picture: outside them, with both
    // off, every pixel is as it was before them.
    const std::vector<juce::Rectangle<int>> newer { EditorLayout::rideControl, EditorLayout::matchControl };
    EXPECT_EQ (differingPixels (shot, expected, newer), 0) << "pixels differ from " << FEROLUNE_EDITOR_GOLDEN;
}

// The window as it opens, drawn at twice its size: the picture the host
// tests expect on screen when a host opens the plug-in at scale 2.
TEST_F (DenseEditor, AtScaleTwoTheWindowIsTheHostTestsPicture)
{
    open();
    const auto shot = denseSnapshot();
    const auto expected = goldenPicture (FEROLUNE_EDITOR_GOLDEN_2X, shot);
    ASSERT_EQ (expected.getBounds(), shot.getBounds());
    EXPECT_EQ (differingPixels (shot, expected), 0) << "pixels differ from " << FEROLUNE_EDITOR_GOLDEN_2X;
}

// The text buttons stretched to a width of their own (the A/B toggle, the
// copy control, the ceiling, RIDE and MATCH) fill the same place at scale 2 as at scale 1:
// their face's top and bottom rows and both ends show the button, not the
// bar or the panel it lies on.
TEST_F (DenseEditor, StretchedButtonsFillTheirPlaceAtScaleTwo)
{
    open();
    const auto one = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto two = denseSnapshot();
    const juce::Rectangle<int> ceilingFace = EditorLayout::ceilingControl.withTrimmedRight (10);
    const auto rideFace = EditorLayout::rideControl.withHeight (EditorLayout::ceilingControl.getHeight());
    const auto matchFace = EditorLayout::matchControl.withHeight (EditorLayout::ceilingControl.getHeight());
    for (const auto& area : { EditorLayout::slotButton, EditorLayout::copyButton, ceilingFace, rideFace, matchFace })
    {
        SCOPED_TRACE (area.toString());
        const auto backdrop = one.getPixelAt (area.getX() - 3, area.getY() - 3);
        // One logical pixel inside each edge, off the caption and the rounded corners.
        const auto quarter = area.getWidth() / 4;
        const juce::Point<int> probes[] { { area.getX() + quarter, area.getY() + 1 }, { area.getRight() - quarter, area.getBottom() - 2 },
                                          { area.getX() + 1, area.getCentreY() }, { area.getRight() - 2, area.getCentreY() } };
        for (const auto& p : probes)
        {
            EXPECT_NE (one.getPixelAt (p.x, p.y), backdrop) << p.toString();
            EXPECT_NE (two.getPixelAt (p.x * dense + 1, p.y * dense + 1), backdrop) << p.toString();
        }
    }
}
