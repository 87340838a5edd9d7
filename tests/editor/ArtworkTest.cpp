/*
 * Checks the editor's embedded artwork: the English and Portuguese SVG backgrounds, the PNG strips
 * and icons, the knob SVG and the bundled font. Backgrounds are parsed as XML to match their label
 * groups against EditorTexts, and rendered at 900 x 540 to sample pixel colours at fixed points.
 * PNG strips are decoded and probed frame by frame to check how bar and meter frames fill. isClose
 * compares only red, green and blue within a tolerance, so alpha never affects a colour check.
 */
#include "editor/EditorTexts.h"

#include <FeroluneData.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace
{
// Decodes exactly size bytes as UTF-8, using the explicit count rather than a terminator.
juce::String textOf (const char* data, int size)
{
    return juce::String::fromUTF8 (data, size);
}

juce::String backgroundSvg (EditorLanguage language)
{
    // Any language other than English gets the Portuguese background.
    return language == EditorLanguage::english ? textOf (FeroluneData::background_en_svg, FeroluneData::background_en_svgSize)
                                               : textOf (FeroluneData::background_pt_svg, FeroluneData::background_pt_svgSize);
}

juce::Image decodePng (const char* data, int size)
{
    // The format is detected from the bytes; unreadable data yields an invalid Image, which
    // callers test with isValid.
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

juce::Image renderSvg (const juce::String& svg, int width, int height)
{
    // The image starts cleared to transparent, and on a parse or SVG conversion failure it comes
    // back blank, so pixel checks fail instead of crashing.
    juce::Image image (juce::Image::ARGB, width, height, true);
    auto xml = juce::parseXML (svg);
    if (xml == nullptr)
        return image;
    auto drawable = juce::Drawable::createFromSVG (*xml);
    if (drawable == nullptr)
        return image;
    juce::Graphics g (image);
    // Drawn at full opacity with no transform, so one viewBox unit of the 900 x 540 SVG lands on
    // one pixel.
    drawable->draw (g, 1.0f);
    return image;
}

// The label groups of a background: id -> the words in its aria-label.
std::map<juce::String, juce::String> labelsOf (const juce::XmlElement& svg, std::map<juce::String, juce::String>* outlines = nullptr)
{
    std::map<juce::String, juce::String> labels;
    // Only direct g children of the root are scanned; nested groups and groups without the label-
    // prefix are skipped.
    for (auto* group : svg.getChildWithTagNameIterator ("g"))
    {
        const auto id = group->getStringAttribute ("id");
        if (! id.startsWith ("label-"))
            continue;
        // The key is the id after label-, so label-x gives x; a repeated id overwrites the earlier
        // entry.
        labels[id.fromFirstOccurrenceOf ("label-", false, false)] = group->getStringAttribute ("aria-label");

        // Joins the d attributes of the group's direct path children into one string per label, so
        // the outlines can be compared across languages.
        juce::String data;
        for (auto* path : group->getChildWithTagNameIterator ("path"))
            data << path->getStringAttribute ("d");
        if (outlines != nullptr)
            (*outlines)[id.fromFirstOccurrenceOf ("label-", false, false)] = data;
    }
    return labels;
}

bool isClose (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    // Alpha is ignored; each of red, green and blue may differ by at most tolerance on the 0 to
    // 255 scale.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (EditorArtwork, EachBackgroundCarriesTheLetteringOfItsLanguage)
{
    std::map<EditorLanguage, std::map<juce::String, juce::String>> outlines;
    for (const auto language : { EditorLanguage::english, EditorLanguage::portuguese })
    {
        const auto svg = juce::parseXML (backgroundSvg (language));
        ASSERT_NE (svg, nullptr);
        EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 900 540");
        // getChildByName finds only a direct text child of the root.
        EXPECT_EQ (svg->getChildByName ("text"), nullptr) << "lettering must be outlines";

        const auto labels = labelsOf (*svg, &outlines[language]);
        // There must be exactly one label group per EditorTexts::background entry, each carrying
        // its text in this language and more than 20 characters of path data.
        EXPECT_EQ (labels.size(), EditorTexts::background.size());
        for (const auto& text : EditorTexts::background)
        {
            const auto found = labels.find (text.id);
            ASSERT_NE (found, labels.end()) << text.id;
            EXPECT_EQ (found->second, text.in (language)) << text.id;
            EXPECT_GT (outlines[language][text.id].length(), 20) << text.id << " has no outline";
        }
    }

    // The outlines follow the words: different words, different shapes.
    for (const auto& text : EditorTexts::background)
    {
        const auto sameWords = text.in (EditorLanguage::english) == text.in (EditorLanguage::portuguese);
        // Outlines must be identical exactly when the English and Portuguese words match.
        EXPECT_EQ (outlines[EditorLanguage::english][text.id] == outlines[EditorLanguage::portuguese][text.id], sameWords) << text.id;
    }
}

TEST (EditorArtwork, BackgroundsShareTheWindowGeometry)
{
    for (const auto language : { EditorLanguage::english, EditorLanguage::portuguese })
    {
        // Sample points are in viewBox units, which equal pixels at 900 x 540.
        const auto image = renderSvg (backgroundSvg (language), 900, 540);
        EXPECT_TRUE (isClose (image.getPixelAt (5, 300), juce::Colour (0xff151b1d))) << "left panel";
        EXPECT_TRUE (isClose (image.getPixelAt (246, 530), juce::Colour (0xff151b1d))) << "left panel";
        EXPECT_TRUE (isClose (image.getPixelAt (400, 530), juce::Colour (0xff000000))) << "canvas";
        EXPECT_TRUE (isClose (image.getPixelAt (248, 300), juce::Colour (0xff000000))) << "canvas right of the panel";
        EXPECT_TRUE (isClose (image.getPixelAt (700, 66), juce::Colour (0xff1d2126))) << "top line";
        EXPECT_TRUE (isClose (image.getPixelAt (742, 300), juce::Colour (0xff1d2126))) << "right divider";
        // The divider colour at y 300 and black at y 190 in the same column place the divider's
        // top between them.
        EXPECT_TRUE (isClose (image.getPixelAt (742, 190), juce::Colour (0xff000000))) << "divider starts at 198.5";

        // Gold lettering at the top right, and nowhere else in that corner's row band.
        int gold = 0;
        // Counts near-gold pixels in a 115 x 30 region of 3450 pixels; more than 100 must match.
        for (int y = 15; y < 45; ++y)
            for (int x = 770; x < 885; ++x)
                gold += isClose (image.getPixelAt (x, y), juce::Colour (0xffc99917), 3) ? 1 : 0;
        EXPECT_GT (gold, 100);
    }
}

TEST (EditorArtwork, ImagesHaveTheirSizes)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size, width, height;
    };
    using namespace FeroluneData;
    // Each case names an embedded PNG with its byte size and expected pixel dimensions.
    const Case cases[] {
        { "bar green", bar_green_png, bar_green_pngSize, 1280, 266 },
        { "bar magenta", bar_magenta_png, bar_magenta_pngSize, 1280, 266 },
        { "bar yellow", bar_yellow_png, bar_yellow_pngSize, 1280, 266 },
        { "bar grey", bar_grey_png, bar_grey_pngSize, 1280, 266 },
        { "meter", meter_png, meter_pngSize, 1919, 274 },
        { "switch up", switch_up_png, switch_up_pngSize, 22, 58 },
        { "switch down", switch_down_png, switch_down_pngSize, 22, 58 },
        { "arrow left", arrow_left_png, arrow_left_pngSize, 7, 10 },
        { "arrow left pressed", arrow_left_pressed_png, arrow_left_pressed_pngSize, 7, 10 },
        { "arrow right", arrow_right_png, arrow_right_pngSize, 7, 10 },
        { "arrow right pressed", arrow_right_pressed_png, arrow_right_pressed_pngSize, 7, 10 },
        { "button", button_png, button_pngSize, 48, 18 },
        { "button pressed", button_pressed_png, button_pressed_pngSize, 48, 18 },
    };
    for (const auto& c : cases)
    {
        const auto image = decodePng (c.data, c.size);
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }

    const auto knob = juce::parseXML (textOf (knob_svg, knob_svgSize));
    ASSERT_NE (knob, nullptr);
    const auto drawable = juce::Drawable::createFromSVG (*knob);
    ASSERT_NE (drawable, nullptr);
    // The knob's drawable bounds must be exactly 64 x 64 at the origin.
    EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 64.0f, 64.0f));

    // The bundled font bytes must load as a typeface.
    EXPECT_NE (juce::Typeface::createSystemTypefaceFor (DejaVuSans_ttf, (size_t) DejaVuSans_ttfSize), nullptr);
}

TEST (EditorArtwork, BarFramesFillFromTheBottomWithAWhiteTopLine)
{
    using namespace FeroluneData;
    const std::pair<juce::Image, juce::Colour> strips[] {
        { decodePng (bar_green_png, bar_green_pngSize), juce::Colour (0xff00ffa3) },
        { decodePng (bar_magenta_png, bar_magenta_pngSize), juce::Colour (0xffe600ff) },
        { decodePng (bar_yellow_png, bar_yellow_pngSize), juce::Colour (0xfffff200) },
        { decodePng (bar_grey_png, bar_grey_pngSize), juce::Colour (0xff5c616b) },
    };
    const auto track = juce::Colour (0xff1e1f21);
    const auto white = juce::Colour (0xffffffff);

    for (const auto& [strip, fill] : strips)
    {
        for (const int frame : { 0, 1, 63, 126, 127 })
        {
            // 1280 pixels hold 128 frames of 10, so frame f is sampled at column 10f + 5, its
            // centre.
            const auto x = frame * 10 + 5;
            // Frames 0 to 127 map onto 0 to 266 filled rows: frame 1 gives round(2.09) = 2, frame
            // 63 gives 132, frame 126 gives 264 and frame 127 gives 266.
            const auto filled = juce::roundToInt (frame * 266.0f / 127.0f);
            // The two-row white line starts at 266 - filled, capped at 264 so that frames 0 and 1
            // still show it on rows 264 and 265; frame 63 puts it at 134 and frame 127 at 0.
            const auto lineTop = juce::jmin (266 - filled, 264); // the line shows even at the minimum
            EXPECT_TRUE (isClose (strip.getPixelAt (x, lineTop), white, 0)) << "frame " << frame;
            EXPECT_TRUE (isClose (strip.getPixelAt (x, lineTop + 1), white, 0)) << "frame " << frame;
            // The row above the line must be track colour, unless the line starts within the top 2
            // rows.
            if (lineTop > 2)
            {
                EXPECT_TRUE (isClose (strip.getPixelAt (x, lineTop - 1), track, 0)) << "frame " << frame;
            }
            // Row 262 must hold the fill colour whenever the line ends above it; for frames 0 and
            // 1 the line covers rows 264 and 265, and row 262 is not checked.
            if (lineTop + 2 < 262)
            {
                EXPECT_TRUE (isClose (strip.getPixelAt (x, 262), fill, 0)) << "frame " << frame;
            }
        }
    }
}

TEST (EditorArtwork, MeterFramesLightFromTheBottomInsideTheVisiblePart)
{
    const auto strip = decodePng (FeroluneData::meter_png, FeroluneData::meter_pngSize);
    ASSERT_TRUE (strip.isValid());

    // A pixel is lit when it is bright; unlit segments are dark.
    auto isLit = [&strip] (int frame, int x, int y) { return strip.getPixelAt (frame * 19 + x, y).getBrightness() > 0.5f; };
    // Counts the lit rows down column 8, the middle of a frame's 17-pixel visible width.
    auto litRows = [&] (int frame) {
        int rows = 0;
        for (int y = 0; y < 274; ++y)
            rows += isLit (frame, 8, y) ? 1 : 0;
        return rows;
    };

    // Frame 0 must be fully dark, lit rows must never decrease from frame 1 to frame 100, and the
    // last frame must light more than 200 rows.
    EXPECT_EQ (litRows (0), 0);
    int previous = 0;
    for (int frame = 1; frame <= 100; ++frame)
    {
        const auto rows = litRows (frame);
        EXPECT_GE (rows, previous) << "frame " << frame;
        previous = rows;
    }
    EXPECT_GT (litRows (100), 200);

    // The meter shows 17 x 255 of each 19 x 274 frame: nothing lies outside.
    for (int frame = 0; frame <= 100; frame += 20)
        for (int y = 0; y < 274; ++y)
            for (int x = 0; x < 19; ++x)
                if (x >= 17 || y >= 255)
                {
                    // Checked on every 20th frame: columns 17 and 18 and rows 255 to 273 must be
                    // fully transparent.
                    ASSERT_EQ (strip.getPixelAt (frame * 19 + x, y).getAlpha(), 0) << frame << " " << x << " " << y;
                }

    // Yellow at the bottom, green above the middle, red at the top.
    const auto bottom = strip.getPixelAt (100 * 19 + 8, 251);
    // All three colour probes use the last frame in column 8: row 251 near the bottom, row 80
    // above the middle and row 1 at the top.
    const auto upper = strip.getPixelAt (100 * 19 + 8, 80);
    const auto top = strip.getPixelAt (100 * 19 + 8, 1);
    EXPECT_GT (bottom.getRed(), 200);
    EXPECT_GT (bottom.getGreen(), 180);
    EXPECT_LT (upper.getRed(), 100);
    EXPECT_GT (upper.getGreen(), 180);
    EXPECT_GT (top.getRed(), 200);
    EXPECT_LT (top.getGreen(), 100);
}
