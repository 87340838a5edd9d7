/*
 * Builds a loudness setting on SettingControl. The constructor styles and adds the gain label,
 * then fills it once through refresh. refresh reads the setting and, only while it is on, the gain
 * callback, rounds the gain to tenths of a dB and rewrites the label only when that rounded value
 * or the on/off state differs from what is shown. resized puts the button at the top and the gain
 * line at the bottom.
 */
#include "editor/LoudnessControl.h"

#include "editor/ReadoutText.h"
#include "editor/StretchedTextButton.h"

#include <cmath>

namespace
{
// The button as high as the top bar's; the gain line in the face's height under it.
constexpr int buttonHeight = 18;
constexpr int gainLineHeight = 10;
// The grey of the meters' dB figures.
const juce::Colour gainColour (0xff9aa0a8);

// lround takes halves away from zero, so 3.249 dB gives 32 and 3.25 dB gives 33, and gains that
// would print alike compare equal.
int tenthsOf (float decibels)
{
    return (int) std::lround (decibels * 10.0f);
}
} // namespace

LoudnessControl::LoudnessControl (Setting shownSetting, Caption captionOf, std::function<float()> gain, const juce::String& buttonId,
                                  const juce::Font& font)
    : SettingControl (std::move (shownSetting), std::move (captionOf), buttonId, font), gainDb (std::move (gain))
{
    gainLine.setComponentID (buttonId + "Gain");
    useTextButtonCaptionLook (gainLine, font);
    gainLine.setColour (juce::Label::textColourId, gainColour);
    addAndMakeVisible (gainLine);
    refresh();
}

juce::String LoudnessControl::matchCaption (bool on, EditorLanguage language)
{
    const auto word = EditorTexts::match.in (language);
    return on ? word : word + " " + EditorTexts::off.in (language);
}

juce::String LoudnessControl::rideCaption (std::optional<float> targetLufs, EditorLanguage language)
{
    return valueCaption (EditorTexts::ride, targetLufs, language);
}

juce::String LoudnessControl::gainText (float decibels)
{
    return ReadoutText::oneDecimal (decibels, true) + " dB";
}

void LoudnessControl::refresh()
{
    SettingControl::refresh();
    // While the setting reads as off, gainDb is not called and the line is emptied.
    const auto tenths = readSetting().has_value() ? std::optional<int> (tenthsOf (gainDb())) : std::nullopt;
    if (tenths == shownTenths)
        return;
    shownTenths = tenths;
    gainLine.setText (tenths.has_value() ? gainText ((float) *tenths / 10.0f) : juce::String(), juce::dontSendNotification);
}

void LoudnessControl::resized()
{
    auto area = getLocalBounds();
    placeButton (area.removeFromTop (buttonHeight));
    gainLine.setBounds (area.removeFromBottom (gainLineHeight));
}
