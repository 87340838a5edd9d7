#pragma once

#include "editor/CeilingControl.h"
#include "editor/DenseImageButton.h"
#include "editor/EditorTexts.h"
#include "editor/EmbeddingParentCheck.h"
#include "editor/FilmstripBar.h"
#include "editor/FilmstripMeter.h"
#include "editor/GuiEditor.h"
#include "editor/KeyboardFocus.h"
#include "editor/LoudnessControl.h"
#include "editor/RTMeter.h"
#include "editor/SVGRotator.h"
#include "editor/SessionControls.h"
#include "editor/StepSlider.h"
#include "editor/ValueReadout.h"
#include "editor/WindowSizer.h"
#include "parameters/FeroluneParameters.h"
#include "presets/PresetBoxLAF.h"
#include "presets/PresetHandler.h"

#include <array>
#include <memory>

class Processor;

// The plug-in's window, 900 x 540 at 100 % and resizable (see WindowSizer):
// vector background, eight bar sliders for the macros, two gain knobs, the
// Gender switch, the bypass button, input and output meters, the preset
// box with its arrows and buttons, and the loudness settings RIDE and MATCH,
// in English or Portuguese. It owns no audio state: the controls are bound to
// the host parameters, the meters read the processor's levels, and the
// bypass button, the output ceiling and the loudness controls follow the processor. Every
// control it offers the mouse also takes the keyboard focus (KeyboardFocus).
// message thread
class Editor final : public GuiEditor, private juce::Timer
{
public:
    // What the editor takes from its surroundings; tests give their own.
    struct Settings
    {
        juce::String preferredLanguage; // e.g. "pt_BR"; empty means English
        juce::File userDataRoot;        // where the preset folder lives

        // The user's preferred language and application-data directory.
        static Settings fromSystem();
    };

    explicit Editor (Processor& processor);
    Editor (Processor& processor, const Settings& settings);
    ~Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Undo and redo shortcuts, from the editor or any control in it.
    bool keyPressed (const juce::KeyPress& key) override;

    void connectControls() override;
    void writeEditorState (juce::XmlElement& state) override;
    void readEditorState (const juce::XmlElement& state) override;

    EditorLanguage getLanguage() const noexcept { return english ? EditorLanguage::english : EditorLanguage::portuguese; }
    WindowSizer& getWindowSizer() noexcept { return *sizer; }
    KeyboardFocus& getKeyboardFocus() noexcept { return *keyboardFocus; }

    // Places in `sliders`: the eight macro bars in parameter order, then the two gain knobs.
    enum SliderIndex : size_t
    {
        numMacroSliders = 8,
        inputGainSlider = numMacroSliders,
        outputGainSlider,
        numSliders
    };
    using Sliders = std::array<StepSlider, numSliders>;

private:
    using Box = PresetHandler<FerolunePresetType>;
    enum BarLook
    {
        green,
        magenta,
        yellow,
        grey
    };

    // Set-up steps of the constructor, in the order it runs them.
    void setUpBackground();
    void setUpFont();
    void setUpPresetBox (const juce::File& userDataRoot);
    void setUpGenderSwitch();
    void setUpButtons();
    void setUpMacroBars();
    void setUpBarLooks();
    void setUpMeters();
    void setUpGainKnobs();
    void setUpCeiling();
    void setUpLoudness();
    void setUpWindowSize();
    void setUpSessionControls();
    void setUpKeyboardFocus();

    void timerCallback() override;
    void setUpTextButton (DenseImageButton& button, juce::Label& label, const juce::String& text);
    // Green, magenta and yellow bars when active, grey ones when bypassed.
    void updateSliderLooks (bool active);
    // Shows the processor's bypass switch, however it was set.
    void followBypassSwitch();
    // Gives every bar, knob and the switch its value readout.
    void watchValues();

    Processor& processorRef;
    std::unique_ptr<juce::Drawable> background;
    // Power, Focus, Fat, Doubler, Reverb, Delay, Clarity, De-Ess, Input_Gain, Output_Gain.
    Sliders sliders;
    DenseImageButton genderButton;
    std::unique_ptr<SVGRotator> knobLook;
    DenseImageButton previousButton, nextButton;
    DenseImageButton saveButton, deleteButton, bypassButton;
    juce::Label saveLabel, deleteLabel, bypassLabel;
    std::unique_ptr<juce::Font> font;
    PresetBoxLAF presetBoxLook;
    std::unique_ptr<Box> presetBox;
    std::array<std::unique_ptr<FilmstripBar>, 4> barLooks;
    std::unique_ptr<FilmstripMeter> meterLook;
    RTMeter inputMeter, outputMeter;
    std::unique_ptr<CeilingControl> ceiling;
    std::unique_ptr<LoudnessControl> ride, match;
    std::unique_ptr<SessionControls> session; // A/B, undo and redo
    std::unique_ptr<KeyboardFocus> keyboardFocus; // Tab order, focus ring, Space and Enter
    std::unique_ptr<ValueReadout> readout; // on top of everything, over no control it reads
    EmbeddingParentCheck embeddingParentCheck; // tells an embedding host the window's size it missed
    std::unique_ptr<WindowSizer> sizer;
    bool english = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
