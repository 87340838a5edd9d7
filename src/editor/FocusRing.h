#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The keyboard focus made visible: a 2 px ring in the gold of the editor's
// lettering, centred on a control's outline (half on the control's edge,
// half around it), with rounded corners, or a circle round a knob. It lies
// over the whole layout and takes no clicks; a vector drawing, it stays
// sharp at every window size.
// message thread
class FocusRing final : public juce::Component
{
public:
    enum class Shape
    {
        rounded,
        round
    };

    FocusRing();

    // Rings `area`, in this component's coordinates.
    void surround (juce::Rectangle<float> area, Shape shape);
    // Rings nothing.
    void clear();

    void paint (juce::Graphics& g) override;

private:
    void set (std::optional<juce::Rectangle<float>> newArea, Shape newShape);
    void repaintArea();

    std::optional<juce::Rectangle<float>> area;
    Shape shape = Shape::rounded;
};
