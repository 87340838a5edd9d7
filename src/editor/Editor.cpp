/*
 * Builds the plug-in window around a Processor. It holds a background picture, the preset box with
 * its arrow and text buttons, the Gender switch, macro bars and two gain knobs bound to preset
 * values, two meters, the ceiling and loudness controls, session controls, a value readout and
 * keyboard focus. The constructor sets these up in an order where each step finds what it uses. It
 * binds controls to the preset only when one exists, then starts a timer that polls the processor
 * and refreshes every control. The destructor takes them down so nothing outlives what it points
 * to. Children are placed in fixed layout coordinates and then scaled by the window sizer.
 */
#include "editor/Editor.h"

#include "editor/EditorLayout.h"
#include "editor/PreferredLanguage.h"
#include "editor/ReadoutText.h"
#include "editor/StretchedTextButton.h"
#include "presets/FactoryPresetList.h"
#include "processor/LoudnessSettings.h"
#include "processor/Processor.h"

#include <FeroluneData.h>

namespace
{
// The period of timerCallback, 62.5 calls a second, the one place the editor polls the processor.
constexpr int pollMs = 16;          // parameter UI updates and the bypass switch
constexpr float fontHeight = 10.0f;  // px, the button captions and the preset box
constexpr float fontKerning = 0.06f; // extra letter spacing, as a fraction of the height

juce::Image imageOf (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Normal and pressed images, drawn at the button's size with their proportions
// kept, and the same with twice the pixels for dense screens.
void setButtonImages (DenseImageButton& button, const juce::Image& normal, const juce::Image& pressed,
                      const juce::Image& denseNormal, const juce::Image& densePressed)
{
    // Arguments in order: keep the button's size, rescale the images with it, and keep their
    // proportions, which DenseImageButton assumes unless told otherwise. Then the normal image at
    // full opacity, no hover image, the pressed image at full opacity, and no overlay colours. The
    // alpha threshold of 0 lets clicks count anywhere in the button.
    button.setImages (false, true, true, normal, 1.0f, {}, {}, 1.0f, {}, pressed, 1.0f, {}, 0.0f);
    button.setDenseImages (denseNormal, densePressed);
}

// The built-in picture `name`.png; the data symbols differ only in the name.
#define FEROLUNE_IMAGE(name) imageOf (FeroluneData::name##_png, FeroluneData::name##_pngSize)

// The empty fallback keeps background non-null, which setUpBackground and resized dereference
// without a check.
std::unique_ptr<juce::Drawable> parseBackground (bool english)
{
    const auto* data = english ? FeroluneData::background_en_svg : FeroluneData::background_pt_svg;
    const auto size = english ? FeroluneData::background_en_svgSize : FeroluneData::background_pt_svgSize;
    if (const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
            return drawable;
    return std::make_unique<juce::DrawableComposite>(); // built in, so never expected
}

// Index picks the element of the preset's value tuple; that element is a pointer and is
// dereferenced as is.
template <size_t Index>
auto& valueOf (Processor& processor)
{
    return *std::get<Index> (processor.getPreset().getValues());
}

// Expands to one recognizeSlider call per index, so slider i is bound to preset value i. The macro
// sliders must come first in sliders, in the order of the preset's values.
template <size_t... Index>
void bindMacroSliders (Processor& processor, Editor::Sliders& sliders, std::index_sequence<Index...>)
{
    // No reset gesture on the macro sliders; they move continuously.
    (valueOf<Index> (processor).recognizeSlider (&sliders[Index], RTPreset::ShiftClickDisabled, 0.0), ...);
}

// Each watcher captures the processor by reference and the language by copy. While there is no
// preset it yields an empty string without touching the value.
template <size_t... Index>
void watchMacros (ValueReadout& readout, Processor& processor, Editor::Sliders& sliders, EditorLanguage language,
                  std::index_sequence<Index...>)
{
    (readout.watch (sliders[Index], [&processor, language] {
        return processor.hasPreset() ? ReadoutText::macro (Index, valueOf<Index> (processor).getPlainValue(), language) : juce::String();
    }), ...);
}

// Component IDs by slider index: the macro bars first, then the input and output gain knobs. This
// order must match sliders.
const char* const sliderIds[Editor::numSliders] { "power", "focus", "fat", "doubler", "reverb", "delay", "clarity", "deEss", "inputGain", "outputGain" };
} // namespace

Editor::Settings Editor::Settings::fromSystem()
{
    return { PreferredLanguage::fromEnvironment(), Box::userApplicationDataRoot() };
}

Editor::Editor (Processor& p) : Editor (p, Settings::fromSystem()) {}

Editor::Editor (Processor& p, const Settings& settings) : GuiEditor (p), processorRef (p)
{
    // Set before setUpBackground, which picks the English or Portuguese picture by it.
    english = PreferredLanguage::languageOf (settings.preferredLanguage) == EditorLanguage::english;

    // Added first, the background is the lowest child, so everything added later draws over it.
    setUpBackground();
    // The font must exist before the preset box look, the text button captions and the ceiling,
    // loudness and session controls that take it.
    setUpFont();
    setUpPresetBox (settings.userDataRoot);
    setUpGenderSwitch();
    setUpButtons();
    setUpMacroBars();

    ready = true;
    // Binding reads the preset's values, so without a preset the controls stay unbound here.
    if (processorRef.hasPreset())
        connectControls();

    setUpBarLooks();
    setUpMeters();
    setUpGainKnobs();
    setUpCeiling();
    setUpLoudness();
    setUpSessionControls();
    // Keyboard focus and watchValues come after the ceiling, loudness and session controls, whose
    // buttons they register.
    setUpKeyboardFocus();
    watchValues();

    // Window sizing comes after every child and look exists, as resized reaches all of them.
    setUpWindowSize();
    // A click anywhere on the window gives it the keyboard focus, for the
    // undo and redo keys, the window size keys and Tab to the controls.
    setWantsKeyboardFocus (true);
    // Started last so the first callback finds every control, the readout and the sizer in place.
    startTimer (pollMs);
}

void Editor::setUpBackground()
{
    background = parseBackground (english);
    background->setComponentID ("background");
    addAndMakeVisible (*background);
}

void Editor::setUpFont()
{
    // The editor's typeface: DejaVu Sans, 10 px with a little letter spacing.
    font = std::make_unique<juce::Font> (juce::Typeface::createSystemTypefaceFor (FeroluneData::DejaVuSans_ttf, (size_t) FeroluneData::DejaVuSans_ttfSize));
    font->setExtraKerningFactor (fontKerning);
    font->setHeight (fontHeight);
    font->setStyleFlags (juce::Font::plain);
    presetBoxLook.setFont (font.get());
}

void Editor::setUpPresetBox (const juce::File& userDataRoot)
{
    presetBox = std::make_unique<Box> (processorRef.getPreset(), userDataRoot);
    presetBox->setComponentID ("presetBox");
    presetBox->setLookAndFeel (&presetBoxLook);
    // All factory presets are registered before the box is told they were added.
    registerFactoryPresets (*presetBox);
    presetBox->factoryPresetsAdded();
    addAndMakeVisible (*presetBox);
}

void Editor::setUpGenderSwitch()
{
    // Up is Gender off, down is Gender on.
    genderButton.setComponentID ("gender");
    setButtonImages (genderButton, FEROLUNE_IMAGE (switch_up), FEROLUNE_IMAGE (switch_down), FEROLUNE_IMAGE (switch_up_2x),
                     FEROLUNE_IMAGE (switch_down_2x));
    genderButton.setClickingTogglesState (true);
    // Clicking toggles the state before onClick runs, so the handler sends the new position to the
    // Gender value.
    genderButton.onClick = [this] { valueOf<genderIndex> (processorRef).setPlainValueAndNotify (genderButton.getToggleState(), false); };
    addAndMakeVisible (genderButton);
}

void Editor::setUpButtons()
{
    const auto language = getLanguage();

    previousButton.setComponentID ("previous");
    nextButton.setComponentID ("next");
    setButtonImages (previousButton, FEROLUNE_IMAGE (arrow_left), FEROLUNE_IMAGE (arrow_left_pressed), FEROLUNE_IMAGE (arrow_left_2x),
                     FEROLUNE_IMAGE (arrow_left_pressed_2x));
    setButtonImages (nextButton, FEROLUNE_IMAGE (arrow_right), FEROLUNE_IMAGE (arrow_right_pressed), FEROLUNE_IMAGE (arrow_right_2x),
                     FEROLUNE_IMAGE (arrow_right_pressed_2x));
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);

    saveButton.setComponentID ("save");
    deleteButton.setComponentID ("delete");
    bypassButton.setComponentID ("bypass");
    setUpTextButton (saveButton, saveLabel, EditorTexts::save.in (language));
    setUpTextButton (deleteButton, deleteLabel, EditorTexts::remove.in (language));
    setUpTextButton (bypassButton, bypassLabel, EditorTexts::bypass.in (language));

    previousButton.onClick = [this] { presetBox->selectPrevious(); };
    nextButton.onClick = [this] { presetBox->selectNext(); };
    saveButton.onClick = [this] { presetBox->savePreset(); };
    deleteButton.onClick = [this] { presetBox->deletePreset(); };

    bypassButton.setClickingTogglesState (true);
    // Starts at the processor's state without notification, so onClick does not fire and nothing
    // is written back to the processor.
    bypassButton.setToggleState (processorRef.isBypassSwitchOn(), juce::dontSendNotification);
    // Greys or colours the bars, then tells the processor. followBypassSwitch keeps the button in
    // step when the switch changes elsewhere.
    bypassButton.onClick = [this] {
        const auto bypassed = bypassButton.getToggleState();
        updateSliderLooks (! bypassed);
        processorRef.setBypassSwitch (bypassed);
    };
}

// Names every slider, bars and knobs, then shows the bars; the knobs follow once their look exists.
void Editor::setUpMacroBars()
{
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i].setComponentID (sliderIds[i]);
    for (size_t i = 0; i < numMacroSliders; ++i)
    {
        sliders[i].setSliderStyle (juce::Slider::LinearVertical);
        sliders[i].setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (sliders[i]);
    }
}

void Editor::setUpBarLooks()
{
    barLooks[green] = std::make_unique<FilmstripBar> (FeroluneData::bar_green_png, FeroluneData::bar_green_pngSize, EditorLayout::barFrames, false);
    barLooks[magenta] = std::make_unique<FilmstripBar> (FeroluneData::bar_magenta_png, FeroluneData::bar_magenta_pngSize, EditorLayout::barFrames, false);
    barLooks[yellow] = std::make_unique<FilmstripBar> (FeroluneData::bar_yellow_png, FeroluneData::bar_yellow_pngSize, EditorLayout::barFrames, false);
    barLooks[grey] = std::make_unique<FilmstripBar> (FeroluneData::bar_grey_png, FeroluneData::bar_grey_pngSize, EditorLayout::barFrames, false);
    barLooks[green]->setDenseImage (FeroluneData::bar_green_2x_png, FeroluneData::bar_green_2x_pngSize);
    barLooks[magenta]->setDenseImage (FeroluneData::bar_magenta_2x_png, FeroluneData::bar_magenta_2x_pngSize);
    barLooks[yellow]->setDenseImage (FeroluneData::bar_yellow_2x_png, FeroluneData::bar_yellow_2x_pngSize);
    barLooks[grey]->setDenseImage (FeroluneData::bar_grey_2x_png, FeroluneData::bar_grey_2x_pngSize);
    // Colours the macro sliders by the current bypass state, as the bypass button does on click.
    updateSliderLooks (! processorRef.isBypassSwitchOn());
}

void Editor::setUpMeters()
{
    auto& p = processorRef;
    // One look shared by both meters, which hold only a raw pointer to it. The destructor clears
    // those pointers before freeing it.
    meterLook = std::make_unique<FilmstripMeter> (FeroluneData::meter_png, FeroluneData::meter_pngSize, EditorLayout::meterFrames);
    meterLook->setDenseImage (FeroluneData::meter_2x_png, FeroluneData::meter_2x_pngSize);
    inputMeter.setComponentID ("inputMeter");
    outputMeter.setComponentID ("outputMeter");
    inputMeter.levelSource = [&p] { return p.getInputLevel(); };
    outputMeter.levelSource = [&p] { return p.getOutputLevel(); };
    for (auto* meter : { &inputMeter, &outputMeter })
    {
        meter->look = meterLook.get();
        meter->minimum = EditorLayout::meterMinimumDb;
        meter->maximum = EditorLayout::meterMaximumDb;
        meter->decibels = true;
        meter->refresh(); // the first paint shows the level, not the meter's initial 0 dB
        addAndMakeVisible (*meter);
    }
}

void Editor::setUpGainKnobs()
{
    // One look for both gain knobs; resized gives it the knob size.
    knobLook = std::make_unique<SVGRotator> (nullptr, FeroluneData::knob_svg, nullptr);
    for (auto i : { inputGainSlider, outputGainSlider })
    {
        // Dragged up or right to turn up, as hosts' knobs are, not round its centre.
        sliders[i].setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        sliders[i].setRotaryParameters (EditorLayout::knobStartAngle, EditorLayout::knobEndAngle, true);
        sliders[i].setLookAndFeel (knobLook.get());
        sliders[i].setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (sliders[i]);
    }
}

void Editor::setUpCeiling()
{
    auto& p = processorRef;
    // Each function reaches the processor on every call, so the control shows the processor's own
    // state rather than a copy.
    CeilingControl::Source source { [&p] { return p.getOutputCeiling(); },
                                    [&p] (std::optional<float> dBTP) { p.setOutputCeiling (dBTP); },
                                    [&p] { return p.getCeilingGainReductionDb(); },
                                    [&p] { return p.getOutputCeilingSwitchBackDb(); } };
    ceiling = std::make_unique<CeilingControl> (std::move (source), getLanguage(), *font);
    ceiling->setComponentID ("ceilingControl");
    addAndMakeVisible (*ceiling);
}

void Editor::setUpLoudness()
{
    auto& p = processorRef;
    const auto language = getLanguage();
    // RIDE's target moves by 0.1 LU, 1 LU with Shift; a double-click returns it to -18 LUFS.
    LoudnessControl::Setting rideSetting { [&p] { return p.getRideTarget(); },
                                           [&p] (std::optional<float> lufs) { p.setRideTarget (lufs); },
                                           [&p] { return p.getRideSwitchBackLufs(); },
                                           0.1f, 1.0f, LoudnessSettings::defaultRideLufs };
    ride = std::make_unique<LoudnessControl> (
        std::move (rideSetting), [language] (std::optional<float> lufs) { return LoudnessControl::rideCaption (lufs, language); },
        [&p] { return p.getRideGainDb(); }, "ride", *font);
    ride->setComponentID ("rideControl");
    addAndMakeVisible (*ride);

    // MATCH is a plain switch (no step): any value stands for on.
    LoudnessControl::Setting matchSetting { [&p] { return p.isLoudnessMatchOn() ? std::optional<float> (0.0f) : std::nullopt; },
                                            [&p] (std::optional<float> on) { p.setLoudnessMatch (on.has_value()); },
                                            [] { return 0.0f; },
                                            0.0f, 0.0f, 0.0f };
    match = std::make_unique<LoudnessControl> (
        std::move (matchSetting), [language] (std::optional<float> on) { return LoudnessControl::matchCaption (on.has_value(), language); },
        [&p] { return p.getMatchGainDb(); }, "match", *font);
    match->setComponentID ("matchControl");
    addAndMakeVisible (*match);
}

void Editor::setUpWindowSize()
{
    auto& p = processorRef;
    WindowSizer::Store store { [&p] { return p.getEditorScale(); }, [&p] (double percent) { p.setEditorScale (percent); },
                               [&p] { return p.getEditorScaleRestores(); } };
    sizer = std::make_unique<WindowSizer> (*this, std::move (store), getLanguage());
    sizer->openAtStoredSize();
}

void Editor::setUpSessionControls()
{
    session = std::make_unique<SessionControls> (processorRef.getSession(), *presetBox, getLanguage(), *font);
    session->addTo (*this);
    // Pairs each recorded control with the index of the preset value it moves, macro slider i with
    // value i, so the session can record their gestures.
    std::vector<std::pair<StepSlider*, size_t>> recorded;
    for (size_t i = 0; i < numMacroSliders; ++i)
        recorded.emplace_back (&sliders[i], i);
    recorded.emplace_back (&sliders[inputGainSlider], inputGainIndex);
    recorded.emplace_back (&sliders[outputGainSlider], outputGainIndex);
    session->recordGestures (recorded, genderButton, genderIndex);
}

// Reading order: the top bar left to right, then the sections left to right.
void Editor::setUpKeyboardFocus()
{
    keyboardFocus = std::make_unique<KeyboardFocus> (*this);
    auto& focus = *keyboardFocus;
    for (auto* control : std::initializer_list<juce::Component*> { &session->getSlotButton(), &session->getCopyButton(), presetBox.get(),
                                                                   &previousButton, &nextButton, &saveButton, &deleteButton,
                                                                   &session->getUndoButton(), &session->getRedoButton(), &bypassButton,
                                                                   &ceiling->getButton(), &genderButton, &ride->getButton() })
        focus.add (*control);
    focus.add (sliders[inputGainSlider], FocusRing::Shape::round);
    // Round the bar as drawn, the film strip's frame at the slider's corner.
    const juce::Rectangle<int> drawnBar (EditorLayout::barFrameWidth, EditorLayout::barFrameHeight);
    for (size_t i = 0; i < numMacroSliders; ++i)
        focus.add (sliders[i], FocusRing::Shape::rounded, drawnBar);
    focus.add (sliders[outputGainSlider], FocusRing::Shape::round);
    focus.add (match->getButton());
}

Editor::~Editor()
{
    // Timer first, so no callback runs on a half-destroyed editor.
    stopTimer();
    // The focus helper goes before the controls it was given references to.
    keyboardFocus.reset();
    sizer.reset();
    readout.reset();
    session.reset();
    ceiling.reset();
    ride.reset();
    match.reset();
    // Sliders drop their looks before barLooks and knobLook are freed; JUCE asserts when a
    // LookAndFeel is deleted while a component still uses it.
    for (auto& slider : sliders)
        slider.setLookAndFeel (nullptr);
    inputMeter.look = nullptr;
    outputMeter.look = nullptr;
    processorRef.clearUiCallbacks();

    // The preset box leaves its look before being destroyed, and presetBoxLook, a member, outlives
    // it.
    presetBox->setLookAndFeel (nullptr);
    presetBox.reset();
    for (auto& look : barLooks)
        look.reset();
    knobLook.reset();
    meterLook.reset();
    // The look holds a raw pointer to font, cleared here before the font is freed.
    presetBoxLook.setFont (nullptr);
    font.reset();
}

void Editor::setUpTextButton (DenseImageButton& button, juce::Label& label, const juce::String& text)
{
    setButtonImages (button, FEROLUNE_IMAGE (button), FEROLUNE_IMAGE (button_pressed), FEROLUNE_IMAGE (button_2x),
                     FEROLUNE_IMAGE (button_pressed_2x));

    // The label's ID derives from the button's, so save gives saveLabel. All three text buttons
    // share the same button art.
    label.setComponentID (button.getComponentID() + "Label");
    label.setText (text, juce::dontSendNotification);
    useTextButtonCaptionLook (label, *font);

    addAndMakeVisible (button);
    // Added after the button, so the caption draws over the button art.
    addAndMakeVisible (label);
}

void Editor::updateSliderLooks (bool active)
{
    // Power green, Focus and Fat magenta, the rest yellow.
    static constexpr BarLook colours[numMacroSliders] { green, magenta, magenta, yellow, yellow, yellow, yellow, yellow };
    for (size_t i = 0; i < numMacroSliders; ++i)
        sliders[i].setLookAndFeel (barLooks[active ? colours[i] : grey].get());
}

void Editor::paint (juce::Graphics& g)
{
    // The background covers the window; black only shows should it be missing.
    g.fillAll (juce::Colours::black);
}

void Editor::resized()
{
    using namespace EditorLayout;
    // Children are placed in the fixed layout's coordinates; the sizer rescales them at the end.
    background->setBounds (0, 0, width, height);

    for (auto& look : barLooks)
        look->reloadImage();
    meterLook->reloadImage();

    inputMeter.setBounds (EditorLayout::inputMeter);
    outputMeter.setBounds (EditorLayout::outputMeter);
    presetBox->setBounds (EditorLayout::presetBox);
    genderButton.setBounds (genderSwitch);
    previousButton.setBounds (previousArrow);
    nextButton.setBounds (nextArrow);
    saveButton.setBounds (EditorLayout::saveButton);
    saveLabel.setBounds (EditorLayout::saveLabel);
    deleteButton.setBounds (EditorLayout::deleteButton);
    deleteLabel.setBounds (EditorLayout::deleteLabel);
    bypassButton.setBounds (EditorLayout::bypassButton);
    bypassLabel.setBounds (EditorLayout::bypassLabel);
    ceiling->setBounds (EditorLayout::ceilingControl);
    ride->setBounds (EditorLayout::rideControl);
    match->setBounds (EditorLayout::matchControl);
    session->place();
    // The focus ring spans the whole window so it can draw round any control.
    keyboardFocus->getRing().setBounds (0, 0, width, height);
    for (size_t i = 0; i < numMacroSliders; ++i)
        sliders[i].setBounds (macroSliders[i]);
    sliders[inputGainSlider].setBounds (inputGainKnob);
    sliders[outputGainSlider].setBounds (outputGainKnob);

    knobLook->setKnobSize (knobSize);

    // Last: every child is placed in the 900 x 540 layout by now.
    if (sizer != nullptr)
        sizer->scaleChildren();
}

bool Editor::keyPressed (const juce::KeyPress& key)
{
    // Every key goes to the session controls; a false return lets JUCE pass the key on.
    return session->keyPressed (key);
}

void Editor::connectControls()
{
    valueOf<genderIndex> (processorRef).recognizeButton (&genderButton);
    bindMacroSliders (processorRef, sliders, std::make_index_sequence<numMacroSliders> {});
    // The gain knobs move in whole dB; double-click or Shift-click returns them to 0 dB.
    valueOf<inputGainIndex> (processorRef).recognizeSlider (&sliders[inputGainSlider], RTPreset::DoubleClickOrShiftClick, 1.0);
    valueOf<outputGainIndex> (processorRef).recognizeSlider (&sliders[outputGainSlider], RTPreset::DoubleClickOrShiftClick, 1.0);
}

void Editor::writeEditorState (juce::XmlElement& state)
{
    // The editor's saved state is the preset box's alone; readEditorState restores it the same
    // way.
    presetBox->writeState (state);
}

void Editor::readEditorState (const juce::XmlElement& state)
{
    presetBox->readState (state);
}

void Editor::timerCallback()
{
    // The processor is polled first, then the controls that read it.
    processorRef.pollUiUpdates();
    followBypassSwitch();
    ceiling->refresh();
    ride->refresh();
    match->refresh();
    session->refresh();
    // The readout updates after the controls are refreshed, so its text matches what they show.
    readout->update();
    embeddingParentCheck.check (getPeer());
    sizer->followStore();
}

void Editor::watchValues()
{
    // The parameters, not the controls, give the values: a host may automate
    // a gain between the knob's whole-decibel steps.
    const auto language = getLanguage();
    auto& p = processorRef;
    readout = std::make_unique<ValueReadout> (*font);
    readout->setComponentID ("readout");
    watchMacros (*readout, p, sliders, language, std::make_index_sequence<numMacroSliders> {});
    readout->watch (sliders[inputGainSlider], [&p, language] {
        return p.hasPreset() ? ReadoutText::gain (false, valueOf<inputGainIndex> (p).getPlainValue(), language) : juce::String();
    });
    readout->watch (sliders[outputGainSlider], [&p, language] {
        return p.hasPreset() ? ReadoutText::gain (true, valueOf<outputGainIndex> (p).getPlainValue(), language) : juce::String();
    });
    readout->watch (genderButton, [&p, language] {
        return p.hasPreset() ? ReadoutText::gender (valueOf<genderIndex> (p).getPlainValue(), language) : juce::String();
    });
    // Ceiling, RIDE and MATCH are processor settings, not preset values, so their readouts need no
    // preset check.
    readout->watch (ceiling->getButton(), [&p, language] { return ReadoutText::ceiling (p.getOutputCeiling(), language); });
    readout->watch (ride->getButton(), [&p, language] { return ReadoutText::ride (p.getRideTarget(), p.getRideGainDb(), language); });
    readout->watch (match->getButton(), [&p, language] { return ReadoutText::match (p.isLoudnessMatchOn(), p.getMatchGainDb(), language); });
    session->watch (*readout);
    // addChildComponent adds the readout hidden, unlike the addAndMakeVisible calls elsewhere.
    addChildComponent (*readout);
}

void Editor::followBypassSwitch()
{
    const auto bypassed = processorRef.isBypassSwitchOn();
    // Returns early while the button already matches, so the bar looks are not reset on every
    // tick.
    if (bypassButton.getToggleState() == bypassed)
        return;
    bypassButton.setToggleState (bypassed, juce::dontSendNotification);
    // Recolours the bars as a click would, but never writes the switch back to the processor.
    updateSliderLooks (! bypassed);
}
