#pragma once

#include "editor/WheelNotches.h"

#include <functional>
#include <optional>

// A slider the keyboard and the mouse wheel move by fixed steps. One step is
// 1 % of the range (0.1 % with Shift), but never less than the slider's
// interval (the gain knobs' whole decibel). With the slider focused, Up and
// Right go up a step, Down and Left down one, Page Up and Page Down move by
// 10 % of the range, Home and End go to the ends; each wheel notch is one
// step. Each key press and each notch is a gesture of its own (a drag start
// and end for the slider's listeners), after which onNudged is called, so
// that quick ones can be taken together. It takes the keyboard focus,
// clicked or by Tab.
// message thread
class StepSlider final : public juce::Slider
{
public:
    StepSlider();

    // After a key press or a wheel notch moved the slider.
    std::function<void()> onNudged;

    // One step in the slider's units; `fine` for Shift.
    double getStep (bool fine) const;

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    // Where a key takes the slider; none for a key that is not the slider's.
    std::optional<double> targetFor (const juce::KeyPress& key) const;
    void nudgeTo (double value);

    WheelNotches notches;
};
