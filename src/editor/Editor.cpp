#include "editor/Editor.h"

#include "editor/EditorLayout.h"
#include "editor/PreferredLanguage.h"
#include "presets/FactoryPresetList.h"
#include "processor/Processor.h"

#include <FeroluneData.h>

namespace
{
constexpr int pollMs = 16;          // parameter UI updates and the bypass switch
constexpr float fontHeight = 10.0f;  // px, the button captions and the preset box
constexpr float fontKerning = 0.06f; // extra letter spacing, as a fraction of the height

juce::Image imageOf (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Normal and pressed images, drawn at the button's size with their proportions kept.
void setButtonImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& pressed)
{
    button.setImages (false, true, true, normal, 1.0f, {}, {}, 1.0f, {}, pressed, 1.0f, {}, 0.0f);
}

std::unique_ptr<juce::Drawable> parseBackground (bool english)
{
    const auto* data = english ? FeroluneData::background_en_svg : FeroluneData::background_pt_svg;
    const auto size = english ? FeroluneData::background_en_svgSize : FeroluneData::background_pt_svgSize;
    if (const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
            return drawable;
    return std::make_unique<juce::DrawableComposite>(); // built in, so never expected
}

template <size_t Index>
auto& valueOf (Processor& processor)
{
    return *std::get<Index> (processor.getPreset().getValues());
}

template <size_t... Index>
void bindMacroSliders (Processor& processor, std::array<juce::Slider, 10>& sliders, std::index_sequence<Index...>)
{
    // No reset gesture on the macro sliders; they move continuously.
    (valueOf<Index> (processor).recognizeSlider (&sliders[Index], RTPreset::ShiftClickDisabled, 0.0), ...);
}

const char* const sliderIds[] { "power", "focus", "fat", "doubler", "reverb", "delay", "clarity", "deEss", "inputGain", "outputGain" };
} // namespace

Editor::Settings Editor::Settings::fromSystem()
{
    return { PreferredLanguage::fromEnvironment(), Box::userApplicationDataRoot() };
}

Editor::Editor (Processor& p) : Editor (p, Settings::fromSystem()) {}

Editor::Editor (Processor& p, const Settings& settings) : GuiEditor (p), processorRef (p)
{
    english = PreferredLanguage::languageOf (settings.preferredLanguage) == EditorLanguage::english;
    const auto language = getLanguage();

    background = parseBackground (english);
    background->setComponentID ("background");
    addAndMakeVisible (*background);

    // The editor's typeface: DejaVu Sans, 10 px with a little letter spacing.
    font = std::make_unique<juce::Font> (juce::Typeface::createSystemTypefaceFor (FeroluneData::DejaVuSans_ttf, (size_t) FeroluneData::DejaVuSans_ttfSize));
    font->setExtraKerningFactor (fontKerning);
    font->setHeight (fontHeight);
    font->setStyleFlags (juce::Font::plain);
    presetBoxLook.setFont (font.get());

    presetBox = std::make_unique<Box> (p.getPreset(), PresetBoxStateLink::to (p), settings.userDataRoot);
    presetBox->setComponentID ("presetBox");
    presetBox->setLookAndFeel (&presetBoxLook);
    registerFactoryPresets (*presetBox);
    presetBox->factoryPresetsAdded();
    addAndMakeVisible (*presetBox);

    // Up is Gender off, down is Gender on.
    genderButton.setComponentID ("gender");
    setButtonImages (genderButton, imageOf (FeroluneData::switch_up_png, FeroluneData::switch_up_pngSize),
                     imageOf (FeroluneData::switch_down_png, FeroluneData::switch_down_pngSize));
    genderButton.setClickingTogglesState (true);
    genderButton.onClick = [this] { valueOf<genderIndex> (processorRef).setPlainValueAndNotify (genderButton.getToggleState(), false); };
    addAndMakeVisible (genderButton);

    previousButton.setComponentID ("previous");
    nextButton.setComponentID ("next");
    setButtonImages (previousButton, imageOf (FeroluneData::arrow_left_png, FeroluneData::arrow_left_pngSize),
                     imageOf (FeroluneData::arrow_left_pressed_png, FeroluneData::arrow_left_pressed_pngSize));
    setButtonImages (nextButton, imageOf (FeroluneData::arrow_right_png, FeroluneData::arrow_right_pngSize),
                     imageOf (FeroluneData::arrow_right_pressed_png, FeroluneData::arrow_right_pressed_pngSize));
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
    bypassButton.setToggleState (processorRef.isBypassSwitchOn(), juce::dontSendNotification);
    bypassButton.onClick = [this] {
        const auto bypassed = bypassButton.getToggleState();
        updateSliderLooks (! bypassed);
        processorRef.setBypassSwitch (bypassed);
    };

    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i].setComponentID (sliderIds[i]);
    for (size_t i = 0; i < 8; ++i)
    {
        sliders[i].setSliderStyle (juce::Slider::LinearVertical);
        sliders[i].setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (sliders[i]);
    }

    ready = true;
    if (processorRef.hasPreset())
        connectControls();

    barLooks[green] = std::make_unique<FilmstripBar> (FeroluneData::bar_green_png, FeroluneData::bar_green_pngSize, EditorLayout::barFrames, false);
    barLooks[magenta] = std::make_unique<FilmstripBar> (FeroluneData::bar_magenta_png, FeroluneData::bar_magenta_pngSize, EditorLayout::barFrames, false);
    barLooks[yellow] = std::make_unique<FilmstripBar> (FeroluneData::bar_yellow_png, FeroluneData::bar_yellow_pngSize, EditorLayout::barFrames, false);
    barLooks[grey] = std::make_unique<FilmstripBar> (FeroluneData::bar_grey_png, FeroluneData::bar_grey_pngSize, EditorLayout::barFrames, false);
    updateSliderLooks (! processorRef.isBypassSwitchOn());

    meterLook = std::make_unique<FilmstripMeter> (FeroluneData::meter_png, FeroluneData::meter_pngSize, EditorLayout::meterFrames);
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

    knobLook = std::make_unique<SVGRotator> (nullptr, FeroluneData::knob_svg, nullptr);
    for (size_t i = 8; i < 10; ++i)
    {
        sliders[i].setSliderStyle (juce::Slider::Rotary);
        sliders[i].setRotaryParameters (EditorLayout::knobStartAngle, EditorLayout::knobEndAngle, true);
        sliders[i].setLookAndFeel (knobLook.get());
        sliders[i].setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (sliders[i]);
    }

    setResizable (false, false);
    setSize (editorWidth, editorHeight);
    startTimer (pollMs);
}

Editor::~Editor()
{
    stopTimer();
    for (auto& slider : sliders)
        slider.setLookAndFeel (nullptr);
    inputMeter.look = nullptr;
    outputMeter.look = nullptr;
    processorRef.clearUiCallbacks();

    presetBox->setLookAndFeel (nullptr);
    presetBox.reset();
    for (auto& look : barLooks)
        look.reset();
    knobLook.reset();
    meterLook.reset();
    presetBoxLook.setFont (nullptr);
    font.reset();
}

void Editor::setUpTextButton (juce::ImageButton& button, juce::Label& label, const juce::String& text)
{
    setButtonImages (button, imageOf (FeroluneData::button_png, FeroluneData::button_pngSize),
                     imageOf (FeroluneData::button_pressed_png, FeroluneData::button_pressed_pngSize));

    label.setComponentID (button.getComponentID() + "Label");
    label.setText (text, juce::dontSendNotification);
    label.setFont (*font);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label.setJustificationType (juce::Justification::centred);
    // The caption fills the button's width; the default insets would squeeze it.
    label.setBorderSize ({});
    label.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (button);
    addAndMakeVisible (label);
}

void Editor::updateSliderLooks (bool active)
{
    // Power green, Focus and Fat magenta, the rest yellow.
    static constexpr BarLook colours[8] { green, magenta, magenta, yellow, yellow, yellow, yellow, yellow };
    for (size_t i = 0; i < 8; ++i)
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
    for (size_t i = 0; i < 8; ++i)
        sliders[i].setBounds (macroSliders[i]);
    sliders[8].setBounds (inputGainKnob);
    sliders[9].setBounds (outputGainKnob);

    knobLook->setKnobSize (knobSize);
}

void Editor::connectControls()
{
    valueOf<genderIndex> (processorRef).recognizeButton (&genderButton);
    bindMacroSliders (processorRef, sliders, std::make_index_sequence<8> {});
    // The gain knobs move in whole dB; double-click or Shift-click returns them to 0 dB.
    valueOf<inputGainIndex> (processorRef).recognizeSlider (&sliders[8], RTPreset::DoubleClickOrShiftClick, 1.0);
    valueOf<outputGainIndex> (processorRef).recognizeSlider (&sliders[9], RTPreset::DoubleClickOrShiftClick, 1.0);
}

void Editor::writeEditorState (juce::XmlElement& state)
{
    presetBox->writeState (state);
}

void Editor::readEditorState (const juce::XmlElement& state)
{
    presetBox->readState (state);
}

void Editor::timerCallback()
{
    processorRef.pollUiUpdates();
    followBypassSwitch();
}

void Editor::followBypassSwitch()
{
    const auto bypassed = processorRef.isBypassSwitchOn();
    if (bypassButton.getToggleState() == bypassed)
        return;
    bypassButton.setToggleState (bypassed, juce::dontSendNotification);
    updateSliderLooks (! bypassed);
}
