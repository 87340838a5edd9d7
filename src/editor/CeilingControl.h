#pragma once

#include "editor/DenseImageButton.h"
#include "editor/EditorTexts.h"
#include "editor/WheelNotches.h"
#include "processor/OutputCeiling.h"

#include <functional>
#include <optional>

// The top bar's output ceiling control: a text button in the editor's button
// look that reads "CEIL -1.0" or "CEIL OFF", and a small lamp beside it that
// lights while the ceiling turns the output down. A click switches the
// ceiling off, or on at the value the processor keeps for that (the last one
// in effect, -1.0 dBTP at first; it outlives the editor). While
// on, dragging up or down, the mouse wheel (one step a notch) and the arrow
// keys move it in steps of 0.1 dB (1 dB with Shift); a double-click returns
// it to -1.0.
// message thread
class CeilingControl final : public juce::Component, private juce::KeyListener
{
public:
    struct Source
    {
        std::function<std::optional<float>()> read;        // the ceiling in dBTP, or none while off
        std::function<void (std::optional<float>)> write;  // sets it
        std::function<float()> gainReductionDb;            // the ceiling's current gain reduction
        std::function<float()> switchBackValue;            // the ceiling a click switches on to
    };

    CeilingControl (Source source, EditorLanguage language, const juce::Font& font);
    ~CeilingControl() override;

    // Shows the ceiling and the lamp as the processor has them now (a restored state, a host).
    void refresh();

    // The button, for the value readout to watch.
    juce::Button& getButton() noexcept { return button; }
    const juce::Label& getCaption() const noexcept { return caption; }
    bool isLampLit() const noexcept { return lampLit; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // The caption for a setting: "CEIL -1.0" (typographic minus) or "CEIL OFF".
    static juce::String captionFor (std::optional<float> ceiling, EditorLanguage language);

    // Arrow keys on the focused button: up and down by 0.1 dB, 1 dB with Shift.
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    // The control's own key handling stays the component's.
    using juce::Component::keyPressed;

private:
    void toggle();
    // Moves an active ceiling by `decibels`; an inactive one stays off.
    void nudge (float decibels);

    Source source;
    EditorLanguage language;
    DenseImageButton button;
    juce::Label caption;
    float dragStart = OutputCeiling::firstDb;
    bool dragged = false;
    bool lampLit = false;
    std::optional<float> shown;
    WheelNotches notches;
};
