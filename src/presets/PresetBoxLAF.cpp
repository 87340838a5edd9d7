/*
 * Gives the preset box its font and draws the modified marker after the box's text. drawLabel uses
 * V4's drawing unless the label's parent is a PresetHandlerBase reporting showsModifiedMarker. In
 * that case it repeats V4's label drawing with the marker added to the drawn text only.
 */
#include "presets/PresetBoxLAF.h"

#include "presets/PresetHandlerBase.h"

PresetBoxLAF::PresetBoxLAF (const juce::Font* fontToUse) noexcept : font (fontToUse) {}

void PresetBoxLAF::setFont (const juce::Font* fontToUse) noexcept
{
    font = fontToUse;
}

juce::Font PresetBoxLAF::getComboBoxFont (juce::ComboBox& box)
{
    // A null font, the default, falls back to V4's font.
    return font != nullptr ? *font : juce::LookAndFeel_V4::getComboBoxFont (box);
}

const juce::String& PresetBoxLAF::modifiedMarker()
{
    static const juce::String marker (" *");
    return marker;
}

void PresetBoxLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The combo box's text label is its child, so its parent is the box.
    const auto* box = dynamic_cast<const PresetHandlerBase*> (label.getParentComponent());
    if (box == nullptr || ! box->showsModifiedMarker())
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    // V4's own label drawing with the marker after the text, so the name and
    // marker look as one text would (a label never being edited here).
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto labelFont = getLabelFont (label);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (labelFont);

    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // The line limit is the area's height over the font's, at least 1: a 40-pixel area with a
    // 14-pixel font allows 2 lines.
    g.drawFittedText (label.getText() + modifiedMarker(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / labelFont.getHeight())),
                      label.getMinimumHorizontalScale());

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}
