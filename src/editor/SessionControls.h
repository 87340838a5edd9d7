#pragma once

#include "editor/DenseImageButton.h"
#include "editor/EditorTexts.h"
#include "editor/StepSlider.h"
#include "editor/ValueReadout.h"
#include "processor/EditSession.h"
#include "presets/PresetHandlerBase.h"

#include <utility>
#include <vector>

// The top bar's session controls: the A/B toggle (its caption names the live
// slot), the copy control ("A→B"), and undo and redo, two small curved
// arrows that dim while there is nothing to take back or do again. Ctrl+Z
// undoes and Ctrl+Shift+Z or Ctrl+Y redoes while the editor has the keyboard
// focus. It also records the editor's gestures and the preset box's loads in
// the session's history, and keeps the session's modified flag up to date
// with the parameters (the box shows name and marker from CurrentPreset). The
// controls take the focus on click and by Tab.
// message thread
class SessionControls final : private juce::Slider::Listener, private juce::Button::Listener
{
public:
    // A drawn curved arrow: anticlockwise for undo, clockwise for redo.
    class HistoryButton final : public juce::Button
    {
    public:
        HistoryButton (const juce::String& name, bool redo);
        void setAvailable (bool available);
        bool isAvailable() const noexcept { return available; }
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        const bool redo;
        bool available = false;
    };

    SessionControls (EditSession& session, PresetHandlerBase& presetBox, EditorLanguage language, const juce::Font& font);
    ~SessionControls() override;

    // Adds the controls to the editor.
    void addTo (juce::Component& editor);
    // Records a gesture on each slider as one step for its parameter (quick
    // mouse-wheel notches and key presses on one slider join into one), and
    // a click of the switch as one step for its parameter.
    void recordGestures (const std::vector<std::pair<StepSlider*, size_t>>& sliders, juce::Button& toggle, size_t toggleIndex);
    // Places the controls at their places in the top bar.
    void place();
    // Shows the session as it is now (captions, dimmed arrows) and updates the modified flag.
    void refresh();
    // Gives the controls their value readouts.
    void watch (ValueReadout& readout);

    juce::Button& getSlotButton() noexcept { return slotButton; }
    juce::Button& getCopyButton() noexcept { return copyButton; }
    HistoryButton& getUndoButton() noexcept { return undoButton; }
    HistoryButton& getRedoButton() noexcept { return redoButton; }
    const juce::Label& getSlotCaption() const noexcept { return slotCaption; }
    const juce::Label& getCopyCaption() const noexcept { return copyCaption; }

    // Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y anywhere in the editor (the editor passes its keys on).
    bool keyPressed (const juce::KeyPress& key);

    void undo();
    void redo();

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void setUpTextButton (DenseImageButton& button, juce::Label& caption, const char* id, const juce::Font& font);
    // After a change of the session's own: the controls and the box show it at once.
    void changed();

    EditSession& session;
    PresetHandlerBase& presetBox;
    const EditorLanguage language;
    DenseImageButton slotButton, copyButton;
    juce::Label slotCaption, copyCaption;
    HistoryButton undoButton, redoButton;
    std::vector<std::pair<StepSlider*, size_t>> recordedSliders;
    juce::Button* recordedToggle = nullptr;
    size_t recordedToggleIndex = 0;
};
