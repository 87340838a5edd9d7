#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Base look of the editor's controls: JUCE's V3 look with one label font
// shared by every instance and dark tooltip and bubble colours.
// message thread (looks are created, used and destroyed there only)
class CommonLAF : public juce::LookAndFeel_V3
{
public:
    CommonLAF();
    ~CommonLAF() override;

    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    // The font shared by all instances; null when none exists. For tests.
    static const juce::Font* getSharedFont() noexcept { return sharedFont.get(); }

private:
    // Lives from the first instance's construction to the last one's destruction.
    static std::unique_ptr<juce::Font> sharedFont;
    static int instanceCount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommonLAF)
};
