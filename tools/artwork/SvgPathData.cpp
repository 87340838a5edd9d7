/*
 * Walks a juce::Path element by element and writes each element as one SVG command letter followed
 * by its points, formatted through Svg::number. The parts are joined with no separator, because
 * each command letter marks where the next part starts.
 */
#include "SvgPathData.h"

#include "SvgBuilder.h"

namespace
{
juce::String point (float x, float y)
{
    // x and y are separated by a space, so a line to (3.456, 10) reads "L3.46 10".
    return Svg::number (x) + " " + Svg::number (y);
}
} // namespace

juce::String toSvgPathData (const juce::Path& path)
{
    juce::StringArray parts;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        switch (it.elementType)
        {
            // A subpath start becomes M, a line L, a quadratic Q (control point, then end point),
            // a cubic C (two control points, then end point) and a close Z.
            case juce::Path::Iterator::startNewSubPath: parts.add ("M" + point (it.x1, it.y1)); break;
            case juce::Path::Iterator::lineTo: parts.add ("L" + point (it.x1, it.y1)); break;
            case juce::Path::Iterator::quadraticTo: parts.add ("Q" + point (it.x1, it.y1) + " " + point (it.x2, it.y2)); break;
            case juce::Path::Iterator::cubicTo:
                parts.add ("C" + point (it.x1, it.y1) + " " + point (it.x2, it.y2) + " " + point (it.x3, it.y3));
                break;
            case juce::Path::Iterator::closePath: parts.add ("Z"); break;
            default: break;
        }
    }
    return parts.joinIntoString ("");
}
