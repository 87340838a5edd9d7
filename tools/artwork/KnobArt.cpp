/*
 * Paints three shapes back to front into one 64 x 64 SVG, so the face covers all of the rim but a
 * 2 px ring and the pointer lies over both.
 */
#include "KnobArt.h"

#include "Palette.h"
#include "SvgBuilder.h"

std::unique_ptr<juce::XmlElement> createKnobSvg()
{
    auto root = Svg::document (64, 64);
    Svg::add (*root, "circle", { { "cx", "32" }, { "cy", "32" }, { "r", "32" }, { "fill", Svg::colour (Palette::knobRim) } });
    Svg::add (*root, "circle", { { "cx", "32" }, { "cy", "32" }, { "r", "30" }, { "fill", Svg::colour (Palette::knobFace) } });
    Svg::add (*root, "rect", { { "x", "29" }, { "y", "0.75" }, { "width", "6" }, { "height", "16" }, { "fill", Svg::colour (Palette::knobPointer) } });
    return root;
}
