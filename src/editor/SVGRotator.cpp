/*
 * Turns up to three SVG texts into drawables and draws a rotary slider from them: the bottom layer
 * fixed, the rotor rotated by the slider's position, and the top layer fixed over both.
 * setKnobSize scales every layer by one factor taken from the reference layer and sets the pivot.
 * drawRotarySlider relies on that, so until setKnobSize succeeds the layers draw at their parsed
 * size and the rotor turns about (0, 0).
 */
#include "editor/SVGRotator.h"

namespace
{
std::unique_ptr<juce::Drawable> parseLayer (const char* svgText)
{
    if (svgText == nullptr)
        return nullptr;
    // Text that is not XML gives a null element, and SVG that JUCE cannot build gives a null
    // drawable; either way the layer stays empty.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (svgText));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}
} // namespace

SVGRotator::SVGRotator (const char* topSvg, const char* rotorSvg, const char* bottomSvg)
    : topLayer (parseLayer (topSvg)), rotor (parseLayer (rotorSvg)), bottomLayer (parseLayer (bottomSvg))
{
}

SVGRotator::~SVGRotator() = default;

void SVGRotator::setKnobSize (int size)
{
    auto* reference = bottomLayer != nullptr ? bottomLayer.get() : rotor.get();
    if (reference == nullptr)
        return;

    const auto referenceBounds = reference->getDrawableBounds();
    if (referenceBounds.getWidth() <= 0.0f)
        return;
    // Example: a reference 200 px wide and `size` 50 give a scale of 0.25.
    const auto scale = (float) size / referenceBounds.getWidth();

    for (auto* layer : { topLayer.get(), rotor.get(), bottomLayer.get() })
    {
        if (layer == nullptr)
            continue;
        const auto bounds = layer->getDrawableBounds();
        // Positions scale with sizes, so the layers keep their offsets to one another: a layer at
        // (20, 10, 160, 160) fits into (5, 2.5, 40, 40).
        const juce::Rectangle<float> target (bounds.getX() * scale, bounds.getY() * scale, bounds.getWidth() * scale, bounds.getHeight() * scale);
        // A layer with no area keeps its transform, since fitting into an empty rectangle has no
        // meaning.
        if (target.getWidth() > 0.0f && target.getHeight() > 0.0f)
            layer->setTransformToFit (target, juce::RectanglePlacement::centred);
    }

    pivotX = (float) size * 0.5f;
    // pivotX equals the reference width times the scale. pivotY takes the reference's scaled
    // height, so a non-square reference still turns about its centre.
    pivotY = referenceBounds.getHeight() * scale * 0.5f;
}

void SVGRotator::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    if (bottomLayer != nullptr)
        bottomLayer->draw (g, 1.0f);

    // Angle 0 is the drawing upright; positive angles turn clockwise on screen.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    if (rotor != nullptr)
        rotor->draw (g, 1.0f, juce::AffineTransform::rotation (angle, pivotX, pivotY));

    if (topLayer != nullptr)
        topLayer->draw (g, 1.0f);
}
