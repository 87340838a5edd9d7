/*
 * Paints the editor's raster pictures with juce::Graphics on transparent ARGB images. The strip
 * functions place all frames side by side in one image, each drawn at its own x offset. For other
 * scales they multiply the image size and add a scale transform, so the drawing code stays in
 * scale-1 units. The switch differs: at scale 1 it has its own 22 x 58 drawing, while other scales
 * go to switchImageAsShown, which redraws at 20 x 53 times the scale with every coordinate
 * multiplied out. The meter's segment constants come from ImageArt.h, where the tests also read
 * them.
 */
#include "ImageArt.h"

#include "Palette.h"
#include "editor/EditorLayout.h"

namespace ImageArt
{
namespace
{
juce::Image blank (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

// The same drawing at `scale`: whole-pixel edges stay on whole pixels.
void scaleDrawing (juce::Graphics& g, int scale)
{
    // At scale 1 no transform is added, so the drawing is untouched.
    if (scale != 1)
        g.addTransform (juce::AffineTransform::scale ((float) scale));
}

// Segments 0-24 (lower half) yellow, 25-43 green, 44-50 (top seventh) red.
juce::Colour segmentColour (int segment)
{
    // The boundaries come from integer division, 51 / 7 = 7 and 51 / 2 = 25, so changing
    // meterSegments moves them.
    if (segment >= meterSegments - meterSegments / 7)
        return Palette::meterRed;
    if (segment >= meterSegments / 2)
        return Palette::meterGreen;
    return Palette::meterYellow;
}

// The switch at `scale` times the 20 x 53 px it is shown at, drawn on the
// image's own pixel grid so that its outline and lever have sharp edges.
juce::Image switchImageAsShown (bool leverDown, int scale)
{
    // Every coordinate below is multiplied by s instead of using a transform, so edges land on the
    // image's own pixels.
    const auto s = (float) scale;
    const auto width = 20 * scale;
    const auto height = 53 * scale;
    auto image = blank (width, height);
    juce::Graphics g (image);

    // Outline: a 1 px ring (at scale 1) around the dark body.
    g.setColour (juce::Colour (0xff3a3f47));
    // The outer shape is filled first; the dark body inset by s paints over it, leaving a ring s
    // px wide.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.5f * s);
    g.setColour (juce::Colour (0xff0b0d0f));
    g.fillRoundedRectangle (s, s, (float) width - 2.0f * s, (float) height - 2.0f * s, 2.5f * s);

    // The slot the lever runs in.
    g.setColour (juce::Colour (0xff20242a));
    g.fillRoundedRectangle (8.0f * s, 5.5f * s, 4.0f * s, 42.0f * s, 2.0f * s);

    // The lever is 22 px tall at scale 1: at the top it starts at 3, and at the bottom it starts
    // at 28 and ends at 50, leaving the same 3 px margin below as above.
    const juce::Rectangle<float> lever (3.0f * s, (leverDown ? 28.0f : 3.0f) * s, 14.0f * s, 22.0f * s);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f5f7), lever.getX(), lever.getY(),
                                             juce::Colour (0xffc3c7cd), lever.getX(), lever.getBottom(), false));
    g.fillRoundedRectangle (lever, 3.0f * s);
    g.setColour (juce::Colour (0xff8d939b));
    // Draws three grip lines, one at the lever's centre and one 4 px above and below it, each s px
    // tall.
    for (int i = -1; i <= 1; ++i)
    {
        const auto y = lever.getCentreY() + 4.0f * s * (float) i;
        g.fillRect (lever.getX() + 4.0f * s, y - 0.5f * s, lever.getWidth() - 8.0f * s, s);
    }
    return image;
}
} // namespace

juce::Image barStrip (juce::Colour fill, int scale)
{
    using namespace EditorLayout;
    // At scale 2, for example, the image is barFrames × barFrameWidth × 2 wide.
    auto image = blank (barFrames * barFrameWidth * scale, barFrameHeight * scale);
    juce::Graphics g (image);
    scaleDrawing (g, scale);
    constexpr int lineThickness = 2;

    for (int frame = 0; frame < barFrames; ++frame)
    {
        const auto x = frame * barFrameWidth;
        // Restores the clip after each frame, since reduceClipRegion can only narrow it.
        juce::Graphics::ScopedSaveState state (g);

        juce::Path track;
        track.addRoundedRectangle ((float) x, 0.0f, (float) barFrameWidth, (float) barFrameHeight, 2.0f);
        g.setColour (Palette::track);
        g.fillPath (track);
        // Clipping to the frame and then to the rounded track keeps the fill inside the rounded
        // corners and out of the neighbouring frame.
        g.reduceClipRegion (x, 0, barFrameWidth, barFrameHeight);
        g.reduceClipRegion (track);

        // Frame 0 fills 0 rows and the last frame fills the whole height. With 266 rows and 128
        // frames, frame 64 fills round(134.05) = 134.
        const auto filled = juce::roundToInt ((float) frame * (float) barFrameHeight / (float) (barFrames - 1));
        // The jmin keeps the 2-row line visible even at frame 0, where it occupies the bottom 2
        // rows.
        const auto lineTop = juce::jmin (barFrameHeight - filled, barFrameHeight - lineThickness);
        g.setColour (fill);
        g.fillRect (x, lineTop, barFrameWidth, barFrameHeight - lineTop);
        g.setColour (Palette::fillTop);
        g.fillRect (x, lineTop, barFrameWidth, lineThickness);
    }
    return image;
}

juce::Image meterStrip (int scale)
{
    using namespace EditorLayout;
    auto image = blank (meterFrames * meterFrameWidth * scale, meterFrameHeight * scale);
    juce::Graphics g (image);
    scaleDrawing (g, scale);
    // 51 × 5 = 255 rows; rows below this stay transparent.
    constexpr int visibleHeight = meterSegments * meterSegmentPitch;
    constexpr int segmentLeft = 1;
    constexpr int segmentWidth = 15; // centred in the 17 visible columns

    for (int frame = 0; frame < meterFrames; ++frame)
    {
        const auto x = frame * meterFrameWidth;
        // Frame 0 lights no segments, frame 100 lights all 51, and frame 10 lights round(5.1) = 5.
        const auto lit = juce::roundToInt ((float) frame * (float) meterSegments / (float) (meterFrames - 1));

        for (int segment = 0; segment < meterSegments; ++segment)
        {
            const auto colour = segmentColour (segment);
            // Segment 0 is at the bottom, with its top at 255 - 5 = 250; segment 50 starts at row
            // 0.
            const auto top = visibleHeight - (segment + 1) * meterSegmentPitch;
            // Unlit segments take 12 % of their own colour over the track, so the zones stay
            // visible when dark.
            g.setColour (segment < lit ? colour : Palette::track.interpolatedWith (colour, 0.12f));
            // The height is one row short of the pitch, leaving the 1-row gap between segments.
            g.fillRect (x + segmentLeft, top, segmentWidth, meterSegmentPitch - 1);
        }
    }
    return image;
}

juce::Image switchImage (bool leverDown, int scale)
{
    if (scale != 1)
        return switchImageAsShown (leverDown, scale);

    constexpr int width = 22;
    constexpr int height = 58;
    auto image = blank (width, height);
    juce::Graphics g (image);

    // Insetting the body by half a pixel puts the 1 px border stroke exactly on the edge pixels.
    const juce::Rectangle<float> body (0.5f, 0.5f, width - 1.0f, height - 1.0f);
    g.setColour (juce::Colour (0xff0b0d0f));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (juce::Colour (0xff3a3f47));
    g.drawRoundedRectangle (body, 4.0f, 1.0f);

    // The slot the lever runs in.
    g.setColour (juce::Colour (0xff20242a));
    g.fillRoundedRectangle (9.0f, 6.0f, 4.0f, height - 12.0f, 2.0f);

    // At the bottom the lever spans 31 to 55, leaving 3 px below it as at the top.
    const juce::Rectangle<float> lever (3.0f, leverDown ? 31.0f : 3.0f, 16.0f, 24.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f5f7), lever.getX(), lever.getY(),
                                             juce::Colour (0xffc3c7cd), lever.getX(), lever.getBottom(), false));
    g.fillRoundedRectangle (lever, 3.0f);
    g.setColour (juce::Colour (0xff8d939b));
    for (int i = -1; i <= 1; ++i)
    {
        const auto y = lever.getCentreY() + 4.0f * (float) i;
        g.fillRect (lever.getX() + 4.0f, y - 0.5f, lever.getWidth() - 8.0f, 1.0f);
    }
    return image;
}

juce::Image arrow (bool pointsRight, juce::Colour colour, int scale)
{
    constexpr int width = 7;
    constexpr int height = 10;
    auto image = blank (width * scale, height * scale);
    juce::Graphics g (image);
    scaleDrawing (g, scale);

    juce::Path triangle;
    // The vertices are inset half a pixel from the edges; the apex sits at the vertical middle of
    // the opposite side.
    if (pointsRight)
        triangle.addTriangle (0.5f, 0.5f, width - 0.5f, height * 0.5f, 0.5f, height - 0.5f);
    else
        triangle.addTriangle (width - 0.5f, 0.5f, 0.5f, height * 0.5f, width - 0.5f, height - 0.5f);
    g.setColour (colour);
    g.fillPath (triangle);
    return image;
}

juce::Image textButton (juce::Colour face, juce::Colour border, int scale)
{
    constexpr int width = 48;
    constexpr int height = 18;
    auto image = blank (width * scale, height * scale);
    juce::Graphics g (image);
    scaleDrawing (g, scale);

    // The same half-pixel inset as the switch keeps the 1 px border on whole pixels.
    const juce::Rectangle<float> body (0.5f, 0.5f, width - 1.0f, height - 1.0f);
    g.setColour (face);
    g.fillRoundedRectangle (body, 3.0f);
    g.setColour (border);
    g.drawRoundedRectangle (body, 3.0f, 1.0f);
    return image;
}
} // namespace ImageArt
