#include "editor/CeilingControl.h"

#include "editor/ReadoutText.h"
#include "editor/StretchedTextButton.h"

#include <cmath>

namespace
{
// The ceiling's step, and with Shift, in dB.
constexpr float stepDb = 0.1f;
constexpr float coarseStepDb = 1.0f;
// Pointer travel, in pixels, per step while dragging.
constexpr float pixelsPerStep = 3.0f;
// Below this the lamp stays dark: rounding in the limiter, not a gain cut.
constexpr float lampThresholdDb = 0.05f;
constexpr int lampSize = 6;
// The lamp lit in the brand's amber, dark in the top bar's grey.
const juce::Colour lampLitColour (0xffe0a030);
const juce::Colour lampDarkColour (0xff3a3d40);

} // namespace

CeilingControl::CeilingControl (Source s, EditorLanguage l, const juce::Font& font) : source (std::move (s)), language (l)
{
    button.setComponentID ("ceiling");
    useStretchedTextButtonFace (button);
    button.onClick = [this] {
        if (! dragged)
            toggle();
        dragged = false;
    };
    button.addMouseListener (this, false);
    button.addKeyListener (this);
    addAndMakeVisible (button);

    caption.setComponentID ("ceilingLabel");
    caption.setFont (font);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    caption.setJustificationType (juce::Justification::centred);
    caption.setBorderSize ({});
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    refresh();
}

CeilingControl::~CeilingControl()
{
    button.removeKeyListener (this);
    button.removeMouseListener (this);
}

juce::String CeilingControl::captionFor (std::optional<float> ceiling, EditorLanguage language)
{
    const auto word = EditorTexts::ceiling.in (language);
    if (! ceiling.has_value())
        return word + " " + EditorTexts::off.in (language);
    // One decimal always, as the setting steps; the minus as in the readouts.
    const auto tenths = (int) std::lround (std::abs (*ceiling) * 10.0f);
    const auto number = juce::String (tenths / 10) + "." + juce::String (tenths % 10);
    return word + " " + (tenths == 0 ? number : juce::String::fromUTF8 ("\xe2\x88\x92") + number);
}

void CeilingControl::refresh()
{
    const auto ceiling = source.read();
    if (ceiling != shown || caption.getText().isEmpty())
    {
        shown = ceiling;
        caption.setText (captionFor (ceiling, language), juce::dontSendNotification);
        button.setToggleState (ceiling.has_value(), juce::dontSendNotification);
    }

    const auto lit = ceiling.has_value() && source.gainReductionDb() > lampThresholdDb;
    if (lit != lampLit)
    {
        lampLit = lit;
        repaint();
    }
}

void CeilingControl::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().removeFromRight (lampSize).withSizeKeepingCentre (lampSize, lampSize).toFloat();
    g.setColour (lampLit ? lampLitColour : lampDarkColour);
    g.fillEllipse (area);
}

void CeilingControl::resized()
{
    auto area = getLocalBounds();
    area.removeFromRight (lampSize + 4);
    button.setBounds (area);
    caption.setBounds (area.withSizeKeepingCentre (area.getWidth(), 10));
}

void CeilingControl::toggle()
{
    source.write (source.read().has_value() ? std::nullopt : std::optional<float> (source.switchBackValue()));
    refresh();
}

void CeilingControl::nudge (float decibels)
{
    if (const auto ceiling = source.read())
    {
        source.write (*ceiling + decibels);
        refresh();
    }
}

void CeilingControl::mouseDown (const juce::MouseEvent&)
{
    dragged = false;
    dragStart = source.read().value_or (source.switchBackValue());
}

void CeilingControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! source.read().has_value())
        return;
    const auto steps = std::round ((float) -e.getDistanceFromDragStartY() / pixelsPerStep);
    if (steps != 0.0f)
        dragged = true;
    if (dragged)
    {
        source.write (dragStart + stepDb * steps);
        refresh();
    }
}

void CeilingControl::mouseDoubleClick (const juce::MouseEvent&)
{
    source.write (OutputCeiling::firstDb);
    refresh();
}

void CeilingControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A notch on the button comes twice: to this control as the button's
    // mouse listener, and again as the button passes it up to its parent. The
    // second one counts (it also brings the notches on the lamp).
    if (e.eventComponent != this)
        return;
    if (const auto turned = notches.take (wheel); turned != 0)
        nudge ((float) turned * (e.mods.isShiftDown() ? coarseStepDb : stepDb));
}

bool CeilingControl::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto step = key.getModifiers().isShiftDown() ? coarseStepDb : stepDb;
    if (key.getKeyCode() == juce::KeyPress::upKey)
        nudge (step);
    else if (key.getKeyCode() == juce::KeyPress::downKey)
        nudge (-step);
    else
        return false;
    return true;
}
