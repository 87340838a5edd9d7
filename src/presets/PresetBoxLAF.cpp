#include "presets/PresetBoxLAF.h"

PresetBoxLAF::PresetBoxLAF (const juce::Font* fontToUse) noexcept : font (fontToUse) {}

void PresetBoxLAF::setFont (const juce::Font* fontToUse) noexcept
{
    font = fontToUse;
}

juce::Font PresetBoxLAF::getComboBoxFont (juce::ComboBox& box)
{
    return font != nullptr ? *font : juce::LookAndFeel_V4::getComboBoxFont (box);
}
