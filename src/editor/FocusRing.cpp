#include "editor/FocusRing.h"

namespace
{
constexpr float thickness = 2.0f;     // px: on whole pixels either side of an outline at 100 %
constexpr float cornerRadius = 3.0f;  // px, as the text buttons' face
const juce::Colour gold (0xffc99917); // the lettering at the top right
} // namespace

FocusRing::FocusRing()
{
    setInterceptsMouseClicks (false, false);
}

void FocusRing::surround (juce::Rectangle<float> newArea, Shape newShape)
{
    set (newArea, newShape);
}

void FocusRing::clear()
{
    set (std::nullopt, shape);
}

void FocusRing::set (std::optional<juce::Rectangle<float>> newArea, Shape newShape)
{
    if (newArea == area && newShape == shape)
        return;
    repaintArea();
    area = newArea;
    shape = newShape;
    repaintArea();
}

void FocusRing::repaintArea()
{
    if (area.has_value())
        repaint (area->expanded (thickness).getSmallestIntegerContainer());
}

void FocusRing::paint (juce::Graphics& g)
{
    if (! area.has_value())
        return;
    g.setColour (gold);
    if (shape == Shape::round)
        g.drawEllipse (*area, thickness);
    else
        g.drawRoundedRectangle (*area, cornerRadius, thickness);
}
