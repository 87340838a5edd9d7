#pragma once

#include "editor/DenseImageButton.h"
#include "editor/EditorTexts.h"
#include "editor/WheelNotches.h"

#include <functional>
#include <optional>

// A control for a setting of the processor's that is off or on, in the
// editor's text-button look: the button's caption shows the setting ("CEIL
// −1.0", "RIDE OFF") and its pressed face that it is on. A click switches the
// setting off, or on at the value the processor keeps for that (the last one
// in effect; it outlives the editor). A setting with a value to move (a step
// above 0) also moves while on: dragging up or down, the mouse wheel (one
// step a notch) and the arrow keys on the focused button, one step each
// (a coarse step with Shift); a double-click sets it to its reset value.
// Subclasses place the button and show what else the setting has.
// message thread
class SettingControl : public juce::Component, private juce::KeyListener
{
public:
    struct Setting
    {
        std::function<std::optional<float>()> read;        // the value, or none while off
        std::function<void (std::optional<float>)> write;  // sets it, none switches it off
        std::function<float()> switchBackValue;            // the value a click switches on to
        float step = 0.0f;       // a gesture's step; 0: a plain switch, nothing moves
        float coarseStep = 0.0f; // the step with Shift
        float resetValue = 0.0f; // the value a double-click sets
    };
    // The caption for a setting: the value, or none while off.
    using Caption = std::function<juce::String (std::optional<float>)>;

    // The button gets `buttonId`, its caption `buttonId` + "Label".
    SettingControl (Setting setting, Caption caption, const juce::String& buttonId, const juce::Font& font);
    ~SettingControl() override;

    // Shows the setting as the processor has it now (a restored state, a
    // host); subclasses add what else they show.
    virtual void refresh();

    // The button, for the value readout and the keyboard focus.
    juce::Button& getButton() noexcept { return button; }
    const juce::Label& getCaption() const noexcept { return caption; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Arrow keys on the focused button: up and down by a step, a coarse one with Shift.
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    // The control's own key handling stays the component's.
    using juce::Component::keyPressed;

    // "CEIL −1.0" (typographic minus, one decimal as the settings step) or "CEIL OFF".
    static juce::String valueCaption (const EditorText& word, std::optional<float> value, EditorLanguage language);

protected:
    // Places the button in `area`, its caption on it.
    void placeButton (juce::Rectangle<int> area);
    std::optional<float> readSetting() const { return setting.read(); }

private:
    void toggle();
    // Moves an active setting by `amount`; an inactive one stays off.
    void nudge (float amount);
    bool hasValueToMove() const noexcept { return setting.step > 0.0f; }

    Setting setting;
    Caption captionFor;
    DenseImageButton button;
    juce::Label caption;
    float dragStart = 0.0f;
    bool dragged = false;
    std::optional<float> shown;
    WheelNotches notches;
};
