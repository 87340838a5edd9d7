#pragma once

#include "editor/FocusRing.h"

#include <vector>

// The editor's controls by keyboard. Tab and Shift+Tab take the focus
// through them in the order they were added (reading order) and round again
// inside the editor, their focus container; from the editor itself (it takes
// the focus when its background is clicked) Tab goes to the first control
// and Shift+Tab to the last. The focused control, or the control a focused
// part belongs to (the preset box's text field), shows the focus ring, and
// Space or Enter press a focused button.
// message thread
class KeyboardFocus final : private juce::KeyListener, private juce::FocusChangeListener
{
public:
    // Adds the ring to the editor, over everything added so far.
    explicit KeyboardFocus (juce::Component& editor);
    ~KeyboardFocus() override;

    // Appends a control to the reading order: one that takes the focus, or
    // holds the part that does. `outline` is what the ring goes round, in the
    // control's coordinates; the whole control when empty.
    void add (juce::Component& control, FocusRing::Shape shape = FocusRing::Shape::rounded, juce::Rectangle<int> outline = {});

    // Rings the control `focused` is or belongs to, or nothing. JUCE calls it
    // after every change of focus.
    void follow (juce::Component* focused);

    FocusRing& getRing() noexcept { return ring; }

    // Space and Enter on a button added here; Tab on the editor itself.
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

private:
    struct Stop
    {
        juce::Component* control;
        FocusRing::Shape shape;
        juce::Rectangle<int> outline;
    };

    void globalFocusChanged (juce::Component* focused) override;
    // The editor's child that is or holds `control`: the one the reading order sorts.
    juce::Component& placeInEditor (juce::Component& control) const;

    juce::Component& editor;
    FocusRing ring;
    std::vector<Stop> stops;
};
