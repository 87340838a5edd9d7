/*
 * Builds the editor background as one SVG tree. BackgroundWriter::write creates the document,
 * paints the flat canvas, panel and divider rules, then runs the writers for the top bar, section
 * headings, control labels, icons, slider scales, meter brackets and scale, and knob arcs. Each
 * writer appends to the same root, so later elements paint over earlier ones. Control positions
 * come from EditorLayout, and everything else comes from the constants here. Every label is
 * emitted as glyph outlines from Lettering, converted by toSvgPathData, rather than as SVG text,
 * so the words' shapes are fixed in the file.
 */
#include "BackgroundArt.h"

#include "Palette.h"
#include "SvgBuilder.h"
#include "SvgPathData.h"
#include "editor/EditorLayout.h"

namespace
{
using Align = Lettering::Align;
using Style = Lettering::Style;

// Type sizes in px (font height = ascent + descent; DejaVu capitals are 0.63 of it).
const Style brandStyle { 20.0f, 0.06f };
const Style titleStyle { 10.0f, 0.25f };
const Style headingStyle { 11.0f, 0.22f };
const Style controlStyle { 9.5f, 0.1f };
const Style smallStyle { 8.0f, 0.18f };
const Style scaleStyle { 7.0f, 0.02f };

// Vertical positions in px from the top of the 900 x 540 canvas; the baselines are where Lettering
// places the bottom of capitals.
constexpr float headingBaseline = 106.0f;
// The .5 centres a 1 px stroke on a pixel row so it covers exactly one row instead of blurring
// across two; 66.5 and the other rule coordinates follow the same rule.
constexpr float headingRuleY = 116.5f;
constexpr float controlBaseline = 143.0f;
constexpr float iconCentreY = 168.0f;
constexpr float chevronCentreY = 488.0f;

// Horizontal extent of each section, for centring headings and drawing their rules.
struct Section
{
    // Used both as the key for the heading text in EditorTexts and as the suffix of the group id,
    // e.g. "label-section-input".
    const char* id;
    float left, right;
};

// Coordinates in canvas px; a heading is centred between left and right, e.g. the input heading at
// (14 + 234) / 2 = 124, and its rule runs the full span.
const Section sections[] {
    { "section-input", 14.0f, 234.0f },
    { "section-tone", 262.0f, 368.0f },
    { "section-space", 378.0f, 562.0f },
    { "section-detail", 590.0f, 728.0f },
    { "section-output", 756.0f, 838.0f },
};

// The bar of a macro slider is the strip frame drawn at the slider's left edge.
float barCentreX (size_t slider)
{
    // For a slider at x = 40 with frames 10 px wide, this gives 45. The labels, icons and chevrons
    // of that column all share this x.
    return (float) EditorLayout::macroSliders[slider].getX() + 0.5f * (float) EditorLayout::barFrameWidth;
}

juce::Point<float> centreOf (const juce::Rectangle<int>& r)
{
    return r.toFloat().getCentre();
}

class BackgroundWriter
{
public:
    // Keeps a reference to the Lettering, which must outlive the writer; createBackgroundSvg uses
    // the writer only within its own call.
    BackgroundWriter (const Lettering& l, EditorLanguage lang) : lettering (l), language (lang) {}

    // The returned unique_ptr owns the whole tree. svg is a raw pointer into it and is valid only
    // while write runs, so every helper below must be called from here.
    std::unique_ptr<juce::XmlElement> write()
    {
        auto root = Svg::document (EditorLayout::width, EditorLayout::height);
        svg = root.get();

        // The canvas fill is hard-coded to 900 x 540 rather than read from EditorLayout, so both
        // must be kept the same.
        Svg::add (*svg, "rect", { { "x", "0" }, { "y", "0" }, { "width", "900" }, { "height", "540" }, { "fill", Svg::colour (Palette::canvas) } });
        // The left panel starts just under the top rule and reaches the bottom edge: 67.5 + 472.5
        // = 540.
        Svg::add (*svg, "rect", { { "x", "0" }, { "y", "67.5" }, { "width", "247.5" }, { "height", "472.5" }, { "fill", Svg::colour (Palette::panel) } });
        line ({ 0.0f, 66.5f }, { 900.0f, 66.5f }, Palette::rule, 1.0f);
        // The two vertical dividers run between the same heights, from 198.5 to 478.5.
        line ({ 575.6f, 198.5f }, { 575.6f, 478.5f }, Palette::rule, 1.0f);
        line ({ 742.5f, 198.5f }, { 742.5f, 478.5f }, Palette::rule, 1.0f);

        writeTopBar();
        writeSections();
        writeControlLabels();
        writeIcons();
        writeSliderScales();
        writeMeters();
        writeKnobs();
        return root;
    }

private:
    // Adds one SVG line element; coordinates and width go through Svg::number, like every other
    // numeric attribute in this file.
    void line (juce::Point<float> a, juce::Point<float> b, juce::Colour colour, float width)
    {
        Svg::add (*svg, "line", { { "x1", Svg::number (a.x) }, { "y1", Svg::number (a.y) }, { "x2", Svg::number (b.x) }, { "y2", Svg::number (b.y) },
                                  { "stroke", Svg::colour (colour) }, { "stroke-width", Svg::number (width) } });
    }

    // One label: a group named after the text's id, holding the outline of its words.
    void label (const char* id, Style style, juce::Point<float> anchor, Align align, juce::Colour colour, float angle = 0.0f)
    {
        // The same string feeds both the aria-label and the outline, so the accessible text always
        // matches the drawn glyphs in this writer's language.
        const auto words = EditorTexts::backgroundLabel (id).in (language);
        // The fill sits on the group, so the path inside inherits it and carries only its d
        // attribute.
        auto& group = Svg::add (*svg, "g", { { "id", juce::String ("label-") + id }, { "aria-label", words }, { "fill", Svg::colour (colour) } });
        Svg::add (group, "path", { { "d", toSvgPathData (lettering.outline (words, style, anchor, align, angle)) } });
    }

    // A group of white line drawings centred on `centre`; `d` is in a 20 x 20 box around 0, 0.
    juce::XmlElement& icon (const juce::String& name, juce::Point<float> centre, const juce::String& d, float strokeWidth = 1.3f, float opacity = 1.0f)
    {
        auto& group = Svg::add (*svg, "g", { { "id", "icon-" + name },
                                             { "transform", "translate(" + Svg::number (centre.x) + " " + Svg::number (centre.y) + ")" },
                                             { "fill", "none" },
                                             { "stroke", Svg::colour (Palette::icon) },
                                             { "stroke-width", Svg::number (strokeWidth) },
                                             { "stroke-linecap", "round" },
                                             { "stroke-linejoin", "round" } });
        if (opacity < 1.0f)
            group.setAttribute ("opacity", Svg::number (opacity));
        Svg::add (group, "path", { { "d", d } });
        return group;
    }

    void writeTopBar()
    {
        // Anchors are baseline points: the title starts at x 24, the preset label ends at x 260,
        // and the brand ends 20 px short of the right edge.
        label ("title", titleStyle, { 24.0f, 38.0f }, Align::left, Palette::lettering);
        label ("preset", smallStyle, { 260.0f, 36.5f }, Align::right, Palette::lettering);
        label ("brand", brandStyle, { 880.0f, 39.0f }, Align::right, Palette::brand);
    }

    void writeSections()
    {
        // The tone section, for example, gets its heading centred at (262 + 368) / 2 = 315.
        for (const auto& section : sections)
        {
            const auto centre = 0.5f * (section.left + section.right);
            label (section.id, headingStyle, { centre, headingBaseline }, Align::centre, Palette::lettering);
            line ({ section.left, headingRuleY }, { section.right, headingRuleY }, Palette::sectionRule, 1.0f);
        }
    }

    void writeControlLabels()
    {
        // The array order must match the order of EditorLayout::macroSliders, and the hard-coded 8
        // must match both lengths.
        static const char* const sliderIds[] { "power", "focus", "fat", "doubler", "reverb", "delay", "clarity", "de-esser" };
        for (size_t i = 0; i < 8; ++i)
            label (sliderIds[i], controlStyle, { barCentreX (i), controlBaseline }, Align::centre, Palette::lettering);

        // The gender label is centred 8 px right of the switch's centre rather than on it.
        label ("gender", controlStyle, { centreOf (EditorLayout::genderSwitch).x + 8.0f, controlBaseline }, Align::centre, Palette::lettering);

        // Read upwards, on the outer side of each meter.
        const auto levelY = 385.0f;
        // The rotation is applied after the alignment shift, so Align::centre centres the word
        // along its own reading direction, on y 385.
        const auto up = -juce::MathConstants<float>::halfPi;
        // The input label sits 8 px left of its meter; the output label sits 14 px past the output
        // meter's right edge.
        label ("input-level", smallStyle, { (float) EditorLayout::inputMeter.getX() - 8.0f, levelY }, Align::centre, Palette::lettering, up);
        label ("output-level", smallStyle, { (float) EditorLayout::outputMeter.getRight() + 14.0f, levelY }, Align::centre, Palette::lettering, up);

        const auto inKnob = centreOf (EditorLayout::inputGainKnob);
        const auto outKnob = centreOf (EditorLayout::outputGainKnob);
        // Labels sit 25 px either side of the knob centre, right-aligned on the input side and
        // left-aligned on the output side, with the baseline 3 px below the centre.
        label ("input-gain", smallStyle, { inKnob.x - 25.0f, inKnob.y + 3.0f }, Align::right, Palette::lettering);
        label ("output-gain", smallStyle, { outKnob.x + 25.0f, outKnob.y + 3.0f }, Align::left, Palette::lettering);
    }

    // Every icon shares iconCentreY except the gender marks and the chevrons. Each icon's x comes
    // from the control it belongs to.
    void writeIcons()
    {
        // Above the slider columns.
        icon ("power", { barCentreX (0), iconCentreY }, "M2 -9L-5 1.5H0L-2 9L5 -1.5H0Z");
        icon ("focus", { barCentreX (1), iconCentreY }, "M0 -9V-4.5M0 4.5V9M-9 0H-4.5M4.5 0H9"
                                                        "M-6.5 0A6.5 6.5 0 1 1 6.5 0A6.5 6.5 0 1 1 -6.5 0Z"
                                                        "M-1 0A1 1 0 1 1 1 0A1 1 0 1 1 -1 0Z");
        icon ("fat", { barCentreX (2), iconCentreY }, "M-8 0C-6 -9 -2 -9 0 0C2 9 6 9 8 0", 2.6f);
        icon ("doubler", { barCentreX (3), iconCentreY }, "M-9 0A5.5 5.5 0 1 1 2 0A5.5 5.5 0 1 1 -9 0Z"
                                                          "M-2 0A5.5 5.5 0 1 1 9 0A5.5 5.5 0 1 1 -2 0Z");
        icon ("reverb", { barCentreX (4), iconCentreY }, "M-7.5 0A1 1 0 1 1 -5.5 0A1 1 0 1 1 -7.5 0Z"
                                                         "M-3.2 -2.8A4 4 0 0 1 -3.2 2.8"
                                                         "M-0.3 -5.7A8 8 0 0 1 -0.3 5.7"
                                                         "M2.5 -8.5A12 12 0 0 1 2.5 8.5");
        icon ("delay", { barCentreX (5), iconCentreY }, "M-6 8V-8M0 8V-2.5M6 8V3", 2.0f);
        icon ("clarity", { barCentreX (6), iconCentreY }, "M0 -9Q1 -1 9 0Q1 1 0 9Q-1 1 -9 0Q-1 -1 0 -9Z");
        icon ("de-esser", { barCentreX (7), iconCentreY }, "M4 -5.5C3 -8.5 -4.5 -8.5 -4 -4.5C-3.5 -1 4 -1.5 4.2 2.6C4.4 7.5 -3.5 8.5 -4.8 4.8"
                                                           "M-8 8.5L8 -8.5");

        const auto inMeter = centreOf (EditorLayout::inputMeter);
        const auto outMeter = centreOf (EditorLayout::outputMeter);
        icon ("microphone", { inMeter.x, iconCentreY }, "M-2.8 -6.2A2.8 2.8 0 0 1 2.8 -6.2V0.2A2.8 2.8 0 0 1 -2.8 0.2Z"
                                                        "M-6 -0.5A6 6 0 0 0 6 -0.5M0 5.5V9M-3.5 9H3.5");
        icon ("speaker", { outMeter.x, iconCentreY }, "M-9 -3H-5L0 -7.5V7.5L-5 3H-9Z"
                                                      "M3.5 -3.5A5 5 0 0 1 3.5 3.5M6.5 -6.5A9 9 0 0 1 6.5 6.5");

        // Beside the Gender switch: male at the top (switch up), female at the bottom.
        const auto switchBox = EditorLayout::genderSwitch.toFloat();
        // Both marks sit 13 px right of the switch, 12 px in from its top and bottom edges,
        // matching the lever's up and down positions.
        icon ("male", { switchBox.getRight() + 13.0f, switchBox.getY() + 12.0f }, "M-5.5 1.5A4 4 0 1 1 2.5 1.5A4 4 0 1 1 -5.5 1.5Z"
                                                                                 "M1.3 -1.3L6 -6M2.5 -6H6V-2.5", 1.2f);
        icon ("female", { switchBox.getRight() + 13.0f, switchBox.getBottom() - 12.0f }, "M-4 -2.5A4 4 0 1 1 4 -2.5A4 4 0 1 1 -4 -2.5Z"
                                                                                        "M0 1.5V8M-3 5H3", 1.2f);

        // Below the slider columns: a small chevron, "up is more".
        for (size_t i = 0; i < 8; ++i)
            icon ("more-" + juce::String ((int) i + 1), { barCentreX (i), chevronCentreY }, "M-3.5 2L0 -1.5L3.5 2", 1.2f, 0.6f);
    }

    // Ticks at 0, 25, 50, 75 and 100 % right of every bar.
    void writeSliderScales()
    {
        // The stroke colour and width sit on the group; the single path under it holds the ticks
        // of all eight bars.
        auto& group = Svg::add (*svg, "g", { { "id", "slider-scales" }, { "stroke", Svg::colour (Palette::scale) }, { "stroke-width", "1" } });
        juce::Path ticks;
        for (size_t i = 0; i < 8; ++i)
        {
            // The ticks start 3 px right of the bar frame's right edge.
            const auto x = (float) EditorLayout::macroSliders[i].getX() + (float) EditorLayout::barFrameWidth + 3.0f;
            for (int q = 0; q <= 4; ++q)
            {
                // The .5 places each 1 px tick on a pixel row. With a 266-row frame, q = 0 gives
                // top + 265.5 at the bottom, q = 2 gives top + 133 and q = 4 gives top + 0.5.
                const auto y = (float) EditorLayout::macroSliders[i].getY() + 0.5f + (float) (EditorLayout::barFrameHeight - 1) * (1.0f - 0.25f * (float) q);
                ticks.startNewSubPath (x, y);
                // The middle 50 % tick is 4 px long; the others are 2.5 px.
                ticks.lineTo (x + (q == 2 ? 4.0f : 2.5f), y);
            }
        }
        Svg::add (group, "path", { { "d", toSvgPathData (ticks) } });
    }

    // Corner brackets around both meters and a dB scale on their inner sides.
    void writeMeters()
    {
        // The .5 offsets that keep 1 px strokes crisp assume the meter rectangles lie on whole
        // pixels.
        auto& brackets = Svg::add (*svg, "g", { { "id", "meter-brackets" }, { "fill", "none" }, { "stroke", Svg::colour (Palette::bracket) }, { "stroke-width", "1" } });
        juce::Path corners;
        for (const auto& meter : { EditorLayout::inputMeter, EditorLayout::outputMeter })
        {
            // The bracket box is 4.5 px outside the meter on every side.
            const auto box = meter.toFloat().expanded (4.5f);
            constexpr float arm = 6.0f;
            // Each corner is its own subpath of two 6 px arms, so the four L shapes are never
            // joined by lines.
            corners.startNewSubPath (box.getX(), box.getY() + arm);
            corners.lineTo (box.getTopLeft());
            corners.lineTo (box.getX() + arm, box.getY());
            corners.startNewSubPath (box.getRight() - arm, box.getY());
            corners.lineTo (box.getTopRight());
            corners.lineTo (box.getRight(), box.getY() + arm);
            corners.startNewSubPath (box.getX(), box.getBottom() - arm);
            corners.lineTo (box.getBottomLeft());
            corners.lineTo (box.getX() + arm, box.getBottom());
            corners.startNewSubPath (box.getRight() - arm, box.getBottom());
            corners.lineTo (box.getBottomRight());
            corners.lineTo (box.getRight(), box.getBottom() - arm);
        }
        Svg::add (brackets, "path", { { "d", toSvgPathData (corners) } });

        struct Mark
        {
            float decibels;
            const char* text;
        };
        // Each mark pairs a level in dB with the text printed beside its tick.
        static const Mark marks[] { { 6.0f, "+6" }, { 0.0f, "0" }, { -10.0f, "\xe2\x88\x92" "10" }, { -20.0f, "\xe2\x88\x92" "20" },
                                    { -40.0f, "\xe2\x88\x92" "40" }, { -60.0f, "\xe2\x88\x92" "60" } };

        auto& scale = Svg::add (*svg, "g", { { "id", "meter-scale" } });
        juce::Path ticks, numbers;
        for (const auto& mark : marks)
        {
            // The position is linear in dB between the layout's minimum and maximum. If the range
            // were -60 to +6, 0 dB would give 60 / 66 ≈ 0.909 of the height.
            const auto proportion = (mark.decibels - EditorLayout::meterMinimumDb) / (EditorLayout::meterMaximumDb - EditorLayout::meterMinimumDb);
            // Both meters take y from the input meter, so the shared scale relies on the two
            // meters having the same top and height.
            const auto y = (float) EditorLayout::inputMeter.getBottom() - proportion * (float) EditorLayout::inputMeter.getHeight();
            const auto text = juce::String::fromUTF8 (mark.text);

            const auto inRight = (float) EditorLayout::inputMeter.getRight();
            ticks.startNewSubPath (inRight + 6.0f, y);
            ticks.lineTo (inRight + 9.0f, y);
            // The numbers start 2 px past the tick's end, with the baseline 2.5 px below the tick.
            // The output side mirrors this with right alignment.
            numbers.addPath (lettering.outline (text, scaleStyle, { inRight + 11.0f, y + 2.5f }, Align::left));

            const auto outLeft = (float) EditorLayout::outputMeter.getX();
            ticks.startNewSubPath (outLeft - 9.0f, y);
            ticks.lineTo (outLeft - 6.0f, y);
            numbers.addPath (lettering.outline (text, scaleStyle, { outLeft - 11.0f, y + 2.5f }, Align::right));
        }
        // Ticks are stroked and numbers are filled, so they need two paths with different paint.
        Svg::add (scale, "path", { { "d", toSvgPathData (ticks) }, { "fill", "none" }, { "stroke", Svg::colour (Palette::scale) }, { "stroke-width", "1" } });
        Svg::add (scale, "path", { { "d", toSvgPathData (numbers) }, { "fill", Svg::colour (Palette::scaleText) } });
    }

    // The gain knobs' travel: an arc from 230 to 490 degrees with minus and plus at its ends.
    void writeKnobs()
    {
        for (const auto& [name, knob] : { std::make_pair ("input", EditorLayout::inputGainKnob), std::make_pair ("output", EditorLayout::outputGainKnob) })
        {
            const auto centre = centreOf (knob);
            constexpr float radius = 19.0f;
            juce::Path arc;
            // addCentredArc and getPointOnCircumference below both use JUCE's angle convention, so
            // the plus and minus marks land exactly at the arc's ends.
            arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, EditorLayout::knobStartAngle, EditorLayout::knobEndAngle, true);
            Svg::add (*svg, "path", { { "id", juce::String ("knob-arc-") + name }, { "d", toSvgPathData (arc) }, { "fill", "none" },
                                      { "stroke", Svg::colour (Palette::scale) }, { "stroke-width", "1.5" }, { "stroke-linecap", "round" } });

            // The end marks sit 6 px beyond the arc's 19 px radius.
            const auto start = centre.getPointOnCircumference (radius + 6.0f, EditorLayout::knobStartAngle);
            const auto end = centre.getPointOnCircumference (radius + 6.0f, EditorLayout::knobEndAngle);
            icon (juce::String ("minus-") + name, start, "M-2.5 0H2.5", 1.1f, 0.8f);
            icon (juce::String ("plus-") + name, end, "M-2.5 0H2.5M0 -2.5V2.5", 1.1f, 0.8f);
        }
    }

    const Lettering& lettering;
    EditorLanguage language;
    // Null until write sets it; the helpers must not be called outside write.
    juce::XmlElement* svg = nullptr;
};
} // namespace

// A new writer is made for each call, so the two languages never share a document.
std::unique_ptr<juce::XmlElement> createBackgroundSvg (const Lettering& lettering, EditorLanguage language)
{
    return BackgroundWriter (lettering, language).write();
}
