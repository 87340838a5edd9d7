#include "editor/SettingControl.h"

#include "editor/ReadoutText.h"
#include "editor/StretchedTextButton.h"

#include <cmath>

namespace
{
// Pointer travel, in pixels, per step while dragging.
constexpr float pixelsPerStep = 3.0f;
} // namespace

SettingControl::SettingControl (Setting s, Caption c, const juce::String& buttonId, const juce::Font& font)
    : setting (std::move (s)), captionFor (std::move (c))
{
    button.setComponentID (buttonId);
    useStretchedTextButtonFace (button);
    button.onClick = [this] {
        if (! dragged)
            toggle();
        dragged = false;
    };
    button.addMouseListener (this, false);
    button.addKeyListener (this);
    addAndMakeVisible (button);

    caption.setComponentID (buttonId + "Label");
    useTextButtonCaptionLook (caption, font);
    addAndMakeVisible (caption);
}

SettingControl::~SettingControl()
{
    button.removeKeyListener (this);
    button.removeMouseListener (this);
}

juce::String SettingControl::valueCaption (const EditorText& word, std::optional<float> value, EditorLanguage language)
{
    // One decimal always, as the settings step; the minus as in the readouts.
    return word.in (language) + " " + (value.has_value() ? ReadoutText::oneDecimal (*value, false) : EditorTexts::off.in (language));
}

void SettingControl::refresh()
{
    const auto value = setting.read();
    if (value != shown || caption.getText().isEmpty())
    {
        shown = value;
        caption.setText (captionFor (value), juce::dontSendNotification);
        button.setToggleState (value.has_value(), juce::dontSendNotification);
    }
}

void SettingControl::placeButton (juce::Rectangle<int> area)
{
    button.setBounds (area);
    // As high as the other buttons' captions, in the middle of the face.
    caption.setBounds (area.withSizeKeepingCentre (area.getWidth(), 10));
}

void SettingControl::toggle()
{
    setting.write (setting.read().has_value() ? std::nullopt : std::optional<float> (setting.switchBackValue()));
    refresh();
}

void SettingControl::nudge (float amount)
{
    if (const auto value = setting.read(); value.has_value() && hasValueToMove())
    {
        setting.write (*value + amount);
        refresh();
    }
}

void SettingControl::mouseDown (const juce::MouseEvent&)
{
    dragged = false;
    dragStart = setting.read().value_or (setting.switchBackValue());
}

void SettingControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! setting.read().has_value() || ! hasValueToMove())
        return;
    const auto steps = std::round ((float) -e.getDistanceFromDragStartY() / pixelsPerStep);
    if (steps != 0.0f)
        dragged = true;
    if (dragged)
    {
        setting.write (dragStart + setting.step * steps);
        refresh();
    }
}

void SettingControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! hasValueToMove())
        return;
    setting.write (setting.resetValue);
    refresh();
}

void SettingControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A notch on the button comes twice: to this control as the button's
    // mouse listener, and again as the button passes it up to its parent. The
    // second one counts (it also brings the notches on the rest of the control).
    if (e.eventComponent != this)
        return;
    if (const auto turned = notches.take (wheel); turned != 0)
        nudge ((float) turned * (e.mods.isShiftDown() ? setting.coarseStep : setting.step));
}

bool SettingControl::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! hasValueToMove())
        return false;
    const auto step = key.getModifiers().isShiftDown() ? setting.coarseStep : setting.step;
    if (key.getKeyCode() == juce::KeyPress::upKey)
        nudge (step);
    else if (key.getKeyCode() == juce::KeyPress::downKey)
        nudge (-step);
    else
        return false;
    return true;
}
