#include "EditorFixture.h"
#include "editor/RTMeter.h"

#include <cmath>
#include <thread>

namespace
{
constexpr int defaultBarFrame = 19; // 127 x 0.15

// Direction of the knob's pointer in degrees clockwise from straight up,
// from the white pixels 6-12 px from the knob's centre (inside the white rim).
double pointerAngle (const juce::Image& shot, const juce::Rectangle<int>& knob)
{
    const auto centre = knob.toFloat().getCentre();
    double sumX = 0.0, sumY = 0.0;
    for (int y = knob.getY(); y < knob.getBottom(); ++y)
        for (int x = knob.getX(); x < knob.getRight(); ++x)
        {
            const auto dx = (double) x + 0.5 - centre.x;
            const auto dy = (double) y + 0.5 - centre.y;
            const auto radius = std::hypot (dx, dy);
            if (radius >= 6.0 && radius <= 12.0 && shot.getPixelAt (x, y).getBrightness() > 0.9f)
            {
                sumX += dx;
                sumY += dy;
            }
        }
    const auto degrees = juce::radiansToDegrees (std::atan2 (sumX, -sumY));
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

double angularDistance (double a, double b)
{
    const auto d = std::fmod (std::abs (a - b), 360.0);
    return juce::jmin (d, 360.0 - d);
}

} // namespace

TEST_F (EditorWindow, SnapshotsAtDefaultsBypassedAndInPortuguese)
{
    open();
    const auto defaults = snapshot();
    save (defaults, "editor_en.png");
    EXPECT_EQ (defaults.getWidth(), 900);
    EXPECT_EQ (defaults.getHeight(), 540);
    EXPECT_TRUE (barShows (defaults, 0, greenBar, defaultBarFrame)) << "Power";
    EXPECT_TRUE (barShows (defaults, 1, magentaBar, defaultBarFrame)) << "Focus";
    EXPECT_TRUE (barShows (defaults, 2, magentaBar, defaultBarFrame)) << "Fat";
    for (size_t slider = 3; slider < 8; ++slider)
        EXPECT_TRUE (barShows (defaults, slider, yellowBar, defaultBarFrame)) << "slider " << slider;
    EXPECT_TRUE (showsFrame (defaults, EditorLayout::inputMeter, meterStrip, 0, EditorLayout::meterFrameWidth));
    EXPECT_EQ (defaults.getPixelAt (5, 300), juce::Colour (0xff151b1d)) << "left panel of the background";

    editor.reset();
    host.processor.setBypassSwitch (true);
    open();
    const auto bypassed = snapshot();
    save (bypassed, "editor_bypassed.png");
    EXPECT_TRUE (child<juce::Button> ("bypass").getToggleState());
    for (size_t slider = 0; slider < 8; ++slider)
        EXPECT_TRUE (barShows (bypassed, slider, greyBar, defaultBarFrame)) << "slider " << slider;

    editor.reset();
    host.processor.setBypassSwitch (false);
    open ("pt_BR");
    const auto portuguese = snapshot();
    save (portuguese, "editor_pt.png");
    EXPECT_EQ (editor->getLanguage(), EditorLanguage::portuguese);
    EXPECT_TRUE (barShows (portuguese, 0, greenBar, defaultBarFrame));

    // Only the words differ: the section headings' band changes, the slider columns do not.
    auto bandDiffers = [&] (int top, int bottom, int left = 0, int right = 900) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (defaults.getPixelAt (x, y) != portuguese.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (bandDiffers (95, 112));
    EXPECT_FALSE (bandDiffers (190, 470, 180, 760));
}

TEST_F (EditorWindow, BarsAndKnobsShowTheirParameters)
{
    open();
    struct Case
    {
        float normalised;
        int barFrame;
        double knobDegrees; // clockwise from straight up
    };
    for (const auto& c : { Case { 0.0f, 0, 230.0 }, Case { 0.5f, 63, 0.0 }, Case { 1.0f, 127, 130.0 } })
    {
        host.parameter (powerIndex).setValueNotifyingHost (c.normalised);
        host.parameter (deEssIndex).setValueNotifyingHost (c.normalised);
        host.parameter (inputGainIndex).setValueNotifyingHost (c.normalised);
        host.parameter (outputGainIndex).setValueNotifyingHost (c.normalised);

        const auto shot = snapshot();
        EXPECT_TRUE (barShows (shot, 0, greenBar, c.barFrame)) << "Power at " << c.normalised;
        EXPECT_TRUE (barShows (shot, 7, yellowBar, c.barFrame)) << "De-Ess at " << c.normalised;
        EXPECT_LT (angularDistance (pointerAngle (shot, EditorLayout::inputGainKnob), c.knobDegrees), 6.0) << c.normalised;
        EXPECT_LT (angularDistance (pointerAngle (shot, EditorLayout::outputGainKnob), c.knobDegrees), 6.0) << c.normalised;
    }
}

TEST_F (EditorWindow, MetersShowTheProcessorLevels)
{
    open();
    struct Case
    {
        float level; // a constant block has this RMS level
        int frame;
    };
    for (const auto& c : { Case { 1.0f, 87 }, Case { 0.01f, 29 }, Case { 2.9175f, 100 }, Case { 0.0f, 0 } })
    {
        juce::AudioBuffer<float> block (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), c.level, 512);
        host.process (block);
        ASSERT_NEAR (host.processor.getInputLevel(), c.level, 1.0e-5f * c.level);

        child<RTMeter> ("inputMeter").refresh();
        const auto shot = snapshot();
        EXPECT_TRUE (showsFrame (shot, EditorLayout::inputMeter, meterStrip, c.frame, EditorLayout::meterFrameWidth)) << "level " << c.level;
        EXPECT_FALSE (showsFrame (shot, EditorLayout::inputMeter, meterStrip, c.frame == 0 ? 100 : 0, EditorLayout::meterFrameWidth));
    }
}

TEST_F (EditorWindow, HostChangesFromAnyThreadMoveTheirControls)
{
    open();
    const float values[] { 0.9f, 0.1f, 0.8f, 0.2f, 0.7f, 0.3f, 0.6f, 0.4f, 1.0f, 0.75f, 0.25f };
    std::thread automation ([&] {
        for (int i = 0; i < 11; ++i)
            host.parameter (i).setValue (values[i]);
    });
    automation.join();

    const char* const ids[] { "power", "focus", "fat", "doubler", "reverb", "delay", "clarity", "deEss" };
    auto allFollow = [&] {
        for (int i = 0; i < 8; ++i)
            if (std::abs (child<juce::Slider> (ids[i]).getValue() - values[i]) > 1.0e-6)
                return false;
        return child<juce::Button> ("gender").getToggleState() && child<juce::Slider> ("inputGain").getValue() == 10.0
               && child<juce::Slider> ("outputGain").getValue() == -10.0;
    };
    EXPECT_TRUE (runMessageLoopUntil (allFollow)) << "delivered by the editor's timer";
}

TEST_F (EditorWindow, ControlChangesReachTheParameterAndTheHost)
{
    open();
    HostLog log (host.processor);

    child<juce::Slider> ("reverb").setValue (0.6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.value<reverbIndex>().getPlainValue(), 0.6f);
    ASSERT_FALSE (log.values.empty());
    EXPECT_EQ (log.values.back(), std::make_pair ((int) reverbIndex, 0.6f));

    // Whole decibels on the gain knobs.
    child<juce::Slider> ("inputGain").setValue (3.4, juce::sendNotificationSync);
    EXPECT_EQ (child<juce::Slider> ("inputGain").getValue(), 3.0);
    EXPECT_FLOAT_EQ (host.value<inputGainIndex>().getPlainValue(), 3.0f);
    EXPECT_EQ (log.values.back(), std::make_pair ((int) inputGainIndex, 23.0f / 40.0f));
    EXPECT_NEAR (host.processor.getInputGain(), std::pow (10.0f, 3.0f / 20.0f), 1.0e-6f);

    // A click is a gesture of its own for the host; setting a slider's value is none.
    log.clear();
    child<juce::Button> ("gender").triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return host.value<genderIndex>().getPlainValue(); }));
    EXPECT_EQ (log.events.joinIntoString (" "), "b8 v8=1 e8");
}

TEST_F (EditorWindow, OnlyTheGainKnobsReturnToTheirDefault)
{
    open();
    auto& power = child<juce::Slider> ("power");
    power.setValue (0.8, juce::sendNotificationSync);
    EXPECT_FALSE (power.isDoubleClickReturnEnabled());
    power.mouseDoubleClick (mouseEventOn (power, {}, 2));
    EXPECT_DOUBLE_EQ (power.getValue(), 0.8);

    for (const auto* id : { "inputGain", "outputGain" })
    {
        auto& knob = child<juce::Slider> (id);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled()) << id;
        EXPECT_EQ (knob.getDoubleClickReturnValue(), 0.0) << id;

        knob.setValue (7.0, juce::sendNotificationSync);
        knob.mouseDoubleClick (mouseEventOn (knob, {}, 2));
        EXPECT_EQ (knob.getValue(), 0.0) << id << " double-click";

        knob.setValue (-5.0, juce::sendNotificationSync);
        const auto shiftClick = mouseEventOn (knob, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier), 1);
        knob.mouseDown (shiftClick);
        knob.mouseUp (shiftClick);
        EXPECT_EQ (knob.getValue(), 0.0) << id << " shift-click";
    }
    EXPECT_FLOAT_EQ (host.value<inputGainIndex>().getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (host.value<outputGainIndex>().getPlainValue(), 0.0f);
}

TEST_F (EditorWindow, WordsFollowThePreferredLanguage)
{
    struct Case
    {
        const char* preferred;
        bool portuguese;
    };
    const Case cases[] { { "pt", true }, { "pt-BR", true }, { "por", true }, { "pt_PT", true },
                         { "en-US", false }, { "fr", false }, { "es", false }, { "Pt", false }, { "", false } };
    for (const auto& c : cases)
    {
        editor = std::make_unique<Editor> (host.processor, Editor::Settings { c.preferred, home });
        EXPECT_EQ (editor->getLanguage(), c.portuguese ? EditorLanguage::portuguese : EditorLanguage::english) << c.preferred;
        EXPECT_EQ (child<juce::Label> ("saveLabel").getText(), c.portuguese ? "SALVAR" : "SAVE") << c.preferred;
        EXPECT_EQ (child<juce::Label> ("deleteLabel").getText(), c.portuguese ? "APAGAR" : "DELETE") << c.preferred;
        EXPECT_EQ (child<juce::Label> ("bypassLabel").getText(), "BYPASS") << c.preferred;
        editor.reset();
    }
}

TEST_F (EditorWindow, BypassButtonFollowsTheSwitchHoweverItIsSet)
{
    host.processor.setBypassSwitch (true);
    open();
    auto& bypass = child<juce::Button> ("bypass");
    EXPECT_TRUE (bypass.getToggleState());

    bypass.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! host.processor.isBypassSwitchOn(); }));
    EXPECT_FALSE (bypass.getToggleState());
    EXPECT_TRUE (barShows (snapshot(), 0, greenBar, defaultBarFrame));

    // A restored state turns it on...
    juce::MemoryBlock state;
    {
        juce::XmlElement root ("Ferolune");
        root.setAttribute ("Bypass", 1);
        juce::AudioProcessor::copyXmlToBinary (root, state);
    }
    host.loadState (state);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return bypass.getToggleState(); }));
    EXPECT_TRUE (barShows (snapshot(), 0, greyBar, defaultBarFrame));

    // ...and any other thread may turn it off.
    std::thread other ([&] { host.processor.setBypassSwitch (false); });
    other.join();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! bypass.getToggleState(); }));
    EXPECT_TRUE (barShows (snapshot(), 3, yellowBar, defaultBarFrame));
}

TEST_F (EditorWindow, ClosingDropsEveryUiCallback)
{
    open();
    int uiCalls = 0;
    host.processor.getPreset().forEachValue ([&uiCalls] (auto& value, size_t) {
        value.withParameter ([&uiCalls] (auto& parameter) { parameter.setUiCallback ([&uiCalls] (auto) { ++uiCalls; }); });
    });
    host.parameter (powerIndex).setValueNotifyingHost (0.5f);
    ASSERT_EQ (uiCalls, 1) << "the recording callbacks are in place";

    editor.reset();
    for (int i = 0; i < 11; ++i)
        host.parameter (i).setValueNotifyingHost (0.3f);
    EXPECT_EQ (uiCalls, 1);

    // Host automation still reaches the sound, and a new editor binds again.
    EXPECT_NEAR (host.processor.getInputGain(), std::pow (10.0f, -8.0f / 20.0f), 1.0e-6f);
    open();
    host.parameter (powerIndex).setValueNotifyingHost (0.65f);
    EXPECT_NEAR (child<juce::Slider> ("power").getValue(), 0.65, 1.0e-6);
}

TEST_F (EditorWindow, ControlsAreBoundAgainAfterAChainRebuild)
{
    open();
    host.parameter (fatIndex).setValueNotifyingHost (0.4f);
    host.processor.prepareToPlay (48000.0, 256); // another block size: a new chain and parameter set

    EXPECT_NEAR (child<juce::Slider> ("fat").getValue(), 0.4, 1.0e-6) << "the value survives";
    host.parameter (fatIndex).setValueNotifyingHost (0.9f);
    EXPECT_NEAR (child<juce::Slider> ("fat").getValue(), 0.9, 1.0e-6) << "the new parameter moves the slider";

    child<juce::Slider> ("outputGain").setValue (-4.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (host.value<outputGainIndex>().getPlainValue(), -4.0f);
}

TEST_F (EditorWindow, ButtonsDriveThePresetBox)
{
    open();
    auto& box = child<juce::ComboBox> ("presetBox");
    EXPECT_EQ (box.getNumItems(), 19);

    // Typed into the box's field, as the user does.
    auto type = [&box] (const juce::String& text) {
        for (auto* field : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (field))
                label->setText (text, juce::sendNotification);
    };
    type ("My Take");
    child<juce::Button> ("save").triggerClick();
    const auto file = presetFolder().getChildFile ("My Take.preset");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return file.existsAsFile(); })) << box.getText();

    child<juce::Button> ("next").triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return box.getText() == "INIT"; })) << box.getText();
    child<juce::Button> ("next").triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return box.getText() == "80's"; })) << box.getText();
    child<juce::Button> ("previous").triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return box.getText() == "INIT"; })) << box.getText();

    type ("My Take");
    child<juce::Button> ("delete").triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! file.exists(); }));
}

// The output ceiling control: a click switches the ceiling on at -1.0 dBTP
// and off again, the arrow keys and a double-click set it, it shows a value
// set anywhere else, and its lamp lights while the output is turned down; the
// value a click switches back on to outlives the editor.
TEST_F (EditorWindow, CeilingControlSwitchesStepsAndLights)
{
    open();
    auto& control = child<CeilingControl> ("ceilingControl");
    auto& button = control.getButton();
    EXPECT_EQ (control.getCaption().getText(), "CEIL OFF");
    EXPECT_FALSE (control.isLampLit());

    button.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.processor.getOutputCeiling().has_value(); }));
    EXPECT_EQ (host.processor.getOutputCeiling(), std::optional<float> (-1.0f));
    EXPECT_EQ (control.getCaption().getText(), juce::String::fromUTF8 ("CEIL \xe2\x88\x92" "1.0"));
    EXPECT_TRUE (button.getToggleState());

    EXPECT_TRUE (control.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &button));
    EXPECT_TRUE (control.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0), &button));
    EXPECT_EQ (host.processor.getOutputCeiling(), std::optional<float> (-2.1f));
    for (int i = 0; i < 30; ++i)
        control.keyPressed (juce::KeyPress (juce::KeyPress::upKey), &button);
    EXPECT_EQ (host.processor.getOutputCeiling(), std::optional<float> (0.0f));
    EXPECT_EQ (control.getCaption().getText(), "CEIL 0.0");

    // Set elsewhere (a restored state, the renderer's tests' processor): shown at the next poll.
    host.processor.setOutputCeiling (-6.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return control.getCaption().getText().endsWith ("6.0"); }));

    auto loud = makeStereoTone (2048, 1.0f);
    loud.applyGain (4.0f);
    host.process (loud);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return control.isLampLit(); }));

    button.triggerClick(); // off, remembering -6.0 for the next click
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! host.processor.getOutputCeiling().has_value(); }));
    EXPECT_FALSE (control.isLampLit());
    EXPECT_EQ (host.processor.getLatencySamples(), 0);
    button.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.processor.getOutputCeiling().has_value(); }));
    EXPECT_EQ (host.processor.getOutputCeiling(), std::optional<float> (-6.0f));

    editor = std::make_unique<Editor> (host.processor, Editor::Settings { "pt_BR", home });
    EXPECT_EQ (child<CeilingControl> ("ceilingControl").getCaption().getText(), juce::String::fromUTF8 ("TETO \xe2\x88\x92" "6.0"));
    host.processor.setOutputCeiling (std::nullopt);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return child<CeilingControl> ("ceilingControl").getCaption().getText() == "TETO DESL"; }));

    // Closed and opened again while off, a click still switches on at the value last used.
    editor.reset();
    open();
    child<CeilingControl> ("ceilingControl").getButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.processor.getOutputCeiling().has_value(); }));
    EXPECT_EQ (host.processor.getOutputCeiling(), std::optional<float> (-6.0f));
}

namespace
{
// One drag on a slider through the values, as the mouse makes it.
void dragThrough (juce::Slider& slider, std::initializer_list<double> values)
{
    juce::Slider::ScopedDragNotification drag (slider);
    for (auto v : values)
        slider.setValue (v, juce::sendNotificationSync);
}

const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress otherRedoKey ('y', juce::ModifierKeys::commandModifier, 0);
} // namespace

// The A/B toggle shows the live slot and switches, the copy control copies
// the live slot over, and the undo and redo arrows and keys take the steps
// back and forth; the arrows dim while there is nothing to take.
TEST_F (EditorWindow, SessionControlsSwitchCopyUndoAndRedo)
{
    open();
    auto& reverb = child<juce::Slider> ("reverb");
    auto& undo = child<SessionControls::HistoryButton> ("undo");
    auto& redo = child<SessionControls::HistoryButton> ("redo");
    EXPECT_EQ (child<juce::Label> ("slotLabel").getText(), "A");
    EXPECT_EQ (child<juce::Label> ("copySlotLabel").getText(), juce::String::fromUTF8 ("A\xe2\x86\x92" "B"));
    EXPECT_FALSE (undo.isAvailable());
    EXPECT_FALSE (redo.isAvailable());

    child<juce::Button> ("slot").triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return child<juce::Label> ("slotLabel").getText() == "B"; }));
    EXPECT_EQ (child<juce::Label> ("copySlotLabel").getText(), juce::String::fromUTF8 ("B\xe2\x86\x92" "A"));
    dragThrough (reverb, { 0.3, 0.5, 0.7 });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return undo.isAvailable(); }));

    child<juce::Button> ("slot").triggerClick(); // back to A, Reverb 0.15
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.value<reverbIndex>().getPlainValue() == 0.15f; }));
    EXPECT_EQ (reverb.getValue(), (double) 0.15f);

    EXPECT_TRUE (editor->keyPressed (undoKey)); // the switch
    EXPECT_EQ (host.value<reverbIndex>().getPlainValue(), 0.7f);
    EXPECT_TRUE (editor->keyPressed (undoKey)); // the whole drag, one step
    EXPECT_EQ (host.value<reverbIndex>().getPlainValue(), 0.15f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return redo.isAvailable() && child<juce::Label> ("slotLabel").getText() == "B"; }));
    EXPECT_TRUE (editor->keyPressed (redoKey));
    EXPECT_EQ (host.value<reverbIndex>().getPlainValue(), 0.7f);
    EXPECT_TRUE (editor->keyPressed (otherRedoKey));
    EXPECT_EQ (host.value<reverbIndex>().getPlainValue(), 0.15f);
    EXPECT_EQ (reverb.getValue(), (double) 0.15f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! redo.isAvailable(); }));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', {}, 'z'))) << "a plain z is no shortcut";

    // Copy A over B: switching then changes nothing.
    undo.triggerClick(); // back to B with Reverb 0.7, arrows on the mouse
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.value<reverbIndex>().getPlainValue() == 0.7f; }));
    child<juce::Button> ("copySlot").triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! redo.isAvailable(); }));
    child<juce::Button> ("slot").triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return child<juce::Label> ("slotLabel").getText() == "A"; }));
    EXPECT_EQ (host.value<reverbIndex>().getPlainValue(), 0.7f);
}

// One drag, one knob double-click and one click of the switch are one step each.
TEST_F (EditorWindow, EachGestureIsOneStep)
{
    open();
    auto& session = host.processor.getSession();
    dragThrough (child<juce::Slider> ("power"), { 0.2, 0.4, 0.6, 0.8 });
    auto& knob = child<juce::Slider> ("inputGain");
    knob.setValue (6.0, juce::sendNotificationSync); // no gesture: not a step of its own
    knob.mouseDoubleClick (mouseEventOn (knob, {}, 2));
    EXPECT_EQ (host.value<inputGainIndex>().getPlainValue(), 0.0f);
    child<juce::Button> ("gender").triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.value<genderIndex>().getPlainValue(); }));

    ASSERT_TRUE (session.undo());
    EXPECT_FALSE (host.value<genderIndex>().getPlainValue());
    EXPECT_FALSE (child<juce::Button> ("gender").getToggleState());
    ASSERT_TRUE (session.undo());
    EXPECT_EQ (host.value<inputGainIndex>().getPlainValue(), 6.0f);
    EXPECT_EQ (knob.getValue(), 6.0);
    ASSERT_TRUE (session.undo());
    EXPECT_EQ (host.value<powerIndex>().getPlainValue(), 0.15f);
    EXPECT_FALSE (session.undo());
}

// The preset box marks its preset while a preset-held value differs from
// the preset as loaded: the modified flag is set and the box draws the
// marker, while its text stays the name. Bringing the value back, undoing,
// reloading and saving clear it, and the arrows step on from the marked preset.
TEST_F (EditorWindow, PresetBoxMarksAModifiedPreset)
{
    open();
    auto& box = child<PresetHandlerBase> ("presetBox");
    auto& current = host.processor.getCurrentPreset();
    auto& power = child<juce::Slider> ("power");
    auto shows = [&] (const juce::String& name, bool marked) {
        return runMessageLoopUntil ([&] {
            return box.getText() == name && current.isModified() == marked && box.showsModifiedMarker() == marked;
        });
    };

    box.setSelectedId (12, juce::sendNotificationAsync);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.value<powerIndex>().getPlainValue() == 0.69f; }));
    ASSERT_TRUE (shows ("MPB Female", false));

    dragThrough (power, { 0.75, 0.8 });
    EXPECT_TRUE (shows ("MPB Female", true));
    dragThrough (power, { 0.7, (double) 0.69f }); // exactly back
    EXPECT_TRUE (shows ("MPB Female", false));
    // The gains are no preset's business.
    dragThrough (child<juce::Slider> ("outputGain"), { -3.0 });
    EXPECT_TRUE (shows ("MPB Female", false));

    dragThrough (power, { 0.9 });
    ASSERT_TRUE (shows ("MPB Female", true));
    EXPECT_TRUE (editor->keyPressed (undoKey));
    EXPECT_TRUE (shows ("MPB Female", false));
    EXPECT_TRUE (editor->keyPressed (redoKey));
    EXPECT_TRUE (shows ("MPB Female", true));

    // Picking the loaded preset again loads it again.
    pick (box, 12);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return host.value<powerIndex>().getPlainValue() == 0.69f; }));
    EXPECT_TRUE (shows ("MPB Female", false));

    // The arrows step on from the marked entry, not from the list's end.
    dragThrough (child<juce::Slider> ("delay"), { 0.5 });
    ASSERT_TRUE (shows ("MPB Female", true));
    child<juce::Button> ("next").triggerClick();
    EXPECT_TRUE (shows ("MPB Male", false));

    // Saved under a new name: that is the loaded preset now, unmarked.
    dragThrough (child<juce::Slider> ("delay"), { 0.6 });
    ASSERT_TRUE (shows ("MPB Male", true));
    typeInto (box, "My Take");
    child<juce::Button> ("save").triggerClick();
    // The click and the save go through the message queue: a busy machine may take a while.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return presetFolder().getChildFile ("My Take.preset").existsAsFile(); }, 10000));
    EXPECT_TRUE (shows ("My Take", false)) << "the box keeps the name typed, unmarked";
    dragThrough (child<juce::Slider> ("delay"), { 0.65 });
    EXPECT_TRUE (shows ("My Take", true));
}

// A/B keeps each slot's preset: switching shows the name B was loaded from.
TEST_F (EditorWindow, EachSlotKeepsItsPresetName)
{
    open();
    auto& box = child<juce::ComboBox> ("presetBox");
    auto shows = [&box] (const juce::String& text) { return runMessageLoopUntil ([&] { return box.getText() == text; }); };
    box.setSelectedId (12, juce::sendNotificationAsync);
    ASSERT_TRUE (shows ("MPB Female"));
    child<juce::Button> ("slot").triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.processor.getSession().isBLive(); }));
    box.setSelectedId (17, juce::sendNotificationAsync); // "Rap" into B
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.value<powerIndex>().getPlainValue() == 0.36f; }));
    ASSERT_TRUE (shows ("Rap"));

    child<juce::Button> ("slot").triggerClick();
    EXPECT_TRUE (shows ("MPB Female"));
    EXPECT_EQ (host.value<powerIndex>().getPlainValue(), 0.69f);
    EXPECT_EQ (host.processor.getCurrentPreset().getBoxState().loadedEntry, "MPB Female");
    child<juce::Button> ("slot").triggerClick();
    EXPECT_TRUE (shows ("Rap"));
    EXPECT_TRUE (editor->keyPressed (undoKey));
    EXPECT_TRUE (shows ("MPB Female"));
}

// The new top-bar controls sit on plain top bar in both languages: the
// background under them holds no lettering (the Portuguese title is longer).
TEST_F (EditorWindow, SessionControlsCoverNoLetteringInEitherLanguage)
{
    for (const auto* language : { "en_US", "pt_BR" })
    {
        open (language);
        auto& background = child<juce::Component> ("background");
        for (const auto& area : { EditorLayout::slotButton, EditorLayout::copyButton, EditorLayout::undoButton, EditorLayout::redoButton })
        {
            // As the editor shows it: over its black.
            const auto shot = background.createComponentSnapshot (area.expanded (2));
            auto shown = [&shot] (int x, int y) { return juce::Colours::black.overlaidWith (shot.getPixelAt (x, y)); };
            const auto bar = shown (0, 0);
            int other = 0;
            for (int y = 0; y < shot.getHeight(); ++y)
                for (int x = 0; x < shot.getWidth(); ++x)
                    other += shown (x, y) != bar ? 1 : 0;
            EXPECT_EQ (other, 0) << language << " " << area.toString();
        }
        editor.reset();
    }
}
