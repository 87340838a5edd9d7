#include "editor/StepSlider.h"

#include <algorithm>

namespace
{
constexpr double stepShare = 0.01;      // of the range: one key press or wheel notch
constexpr double fineStepShare = 0.001; // with Shift
constexpr double pageShare = 0.1;       // Page Up, Page Down
} // namespace

StepSlider::StepSlider()
{
    setWantsKeyboardFocus (true);
}

double StepSlider::getStep (bool fine) const
{
    return std::max (getInterval(), (fine ? fineStepShare : stepShare) * (getMaximum() - getMinimum()));
}

std::optional<double> StepSlider::targetFor (const juce::KeyPress& key) const
{
    const auto modifiers = key.getModifiers();
    // Ctrl, Cmd and Alt combinations are shortcuts (undo, window size), not steps.
    if (modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return std::nullopt;

    const auto code = key.getKeyCode();
    const auto step = getStep (modifiers.isShiftDown());
    const auto page = std::max (getInterval(), pageShare * (getMaximum() - getMinimum()));
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        return getValue() + step;
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        return getValue() - step;
    if (code == juce::KeyPress::pageUpKey)
        return getValue() + page;
    if (code == juce::KeyPress::pageDownKey)
        return getValue() - page;
    if (code == juce::KeyPress::homeKey)
        return getMinimum();
    if (code == juce::KeyPress::endKey)
        return getMaximum();
    return std::nullopt;
}

bool StepSlider::keyPressed (const juce::KeyPress& key)
{
    const auto target = targetFor (key);
    if (! target.has_value())
        return false;
    // While the mouse drags the slider, the drag is the gesture.
    if (isEnabled() && ! isMouseButtonDown())
        nudgeTo (*target);
    return true;
}

void StepSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto turned = notches.take (wheel);
    if (turned != 0 && isEnabled() && ! e.mods.isAnyMouseButtonDown())
        nudgeTo (getValue() + turned * getStep (e.mods.isShiftDown()));
}

void StepSlider::nudgeTo (double value)
{
    // An end reached already: no gesture, nothing for the host or the history.
    if (juce::jlimit (getMinimum(), getMaximum(), value) == getValue())
        return;
    {
        ScopedDragNotification gesture (*this);
        setValue (value, juce::sendNotificationSync);
    }
    if (onNudged != nullptr)
        onNudged();
}
