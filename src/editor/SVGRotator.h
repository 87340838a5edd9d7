#pragma once

#include "editor/CommonLAF.h"

// Draws a rotary slider by turning an SVG drawing (the rotor) about its
// centre, between an optional fixed bottom and top layer.
// message thread
class SVGRotator : public CommonLAF
{
public:
    // Each non-null text is parsed as SVG; a null text, or one that does not
    // parse, leaves that layer empty (an empty rotor draws nothing).
    SVGRotator (const char* topSvg, const char* rotorSvg, const char* bottomSvg);
    ~SVGRotator() override;

    // Scales every layer so the reference layer (bottom, else rotor) is `size`
    // px wide, and puts the pivot at its centre. Call before the first paint.
    void setKnobSize (int size);

    // Draws at the slider's origin; the size comes from setKnobSize.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Point<float> getPivot() const noexcept { return { pivotX, pivotY }; }

private:
    std::unique_ptr<juce::Drawable> topLayer;
    std::unique_ptr<juce::Drawable> rotor;
    std::unique_ptr<juce::Drawable> bottomLayer;
    float pivotX = 0.0f;
    float pivotY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SVGRotator)
};
