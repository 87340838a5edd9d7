#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset box's look: JUCE's V4 look with the editor's interface font for
// the box's text, and the modified marker drawn after the preset's name
// while the box says so (the text itself stays the name). The font is owned
// by the editor and must outlive this look.
class PresetBoxLAF : public juce::LookAndFeel_V4
{
public:
    explicit PresetBoxLAF (const juce::Font* fontToUse = nullptr) noexcept;

    // message thread
    void setFont (const juce::Font* fontToUse) noexcept;

    // The editor's font, or V4's own while none was given.
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    // The box's text, followed by the marker while its preset is modified.
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    // What follows a modified preset's name.
    static const juce::String& modifiedMarker();

private:
    const juce::Font* font;
};
