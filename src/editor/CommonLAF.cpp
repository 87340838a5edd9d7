/*
 * Reference-counts one label font across all instances. The first constructor creates it, later
 * ones only count, and the destructor that brings the count to zero frees it. Both font getters
 * can therefore dereference it while any instance exists.
 */
#include "editor/CommonLAF.h"

std::unique_ptr<juce::Font> CommonLAF::sharedFont;
int CommonLAF::instanceCount = 0;

CommonLAF::CommonLAF()
{
    if (sharedFont == nullptr)
    {
        // JUCE substitutes a face of its choice where Arial is not installed.
        constexpr float labelHeight = 15.0f;
        sharedFont = std::make_unique<juce::Font> ("Arial", "Regular", labelHeight);
        sharedFont->setStyleFlags (juce::Font::plain);
        instanceCount = 1;
    }
    else
    {
        ++instanceCount;
    }

    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff000000));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffffffff));
}

CommonLAF::~CommonLAF()
{
    // Post-decrement: the test sees the count before this instance leaves, so a value of 1 means
    // this is the last one.
    if (instanceCount-- <= 1)
        sharedFont.reset();
}

juce::Font CommonLAF::getLabelFont (juce::Label&)
{
    return *sharedFont;
}

juce::Font CommonLAF::getSliderPopupFont (juce::Slider&)
{
    return *sharedFont;
}
