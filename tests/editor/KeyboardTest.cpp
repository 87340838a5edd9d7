// The editor by keyboard and wheel: the focus order, the focus ring, the
// steps of keys and wheel notches, and the gain knobs' drag.
#include "EditorFixture.h"
#include "editor/WheelNotches.h"

#include <cmath>

namespace
{
// One click of a mouse wheel as JUCE reports it on Linux, away from the user.
juce::MouseWheelDetails notch (float direction = 1.0f)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = direction * 50.0f / 256.0f;
    return wheel;
}

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

// The control a focusable component is or belongs to (the preset box's field is a part of the box).
juce::String controlOf (const juce::Component* component)
{
    while (component != nullptr && component->getComponentID().isEmpty())
        component = component->getParentComponent();
    return component != nullptr ? component->getComponentID() : "";
}

// Top bar left to right, then the sections left to right (RIDE under
// GENDER, left of the input meter; MATCH right of the output meter).
const juce::StringArray readingOrder { "slot", "copySlot", "presetBox", "previous", "next", "save", "delete", "undo",
                                       "redo", "bypass", "ceiling", "gender", "ride", "inputGain", "power", "focus", "fat",
                                       "doubler", "reverb", "delay", "clarity", "deEss", "outputGain", "match" };
} // namespace

class EditorKeyboard : public EditorWindow
{
};

TEST_F (EditorKeyboard, TabVisitsEveryControlInReadingOrder)
{
    for (const auto* language : { "en_US", "pt_BR" })
        for (const auto percent : { 75.0, 100.0, 200.0 })
        {
            SCOPED_TRACE (juce::String (language) + " at " + juce::String (percent) + " %");
            open (language);
            editor->getWindowSizer().setPercent (percent);

            juce::StringArray listed;
            const auto stops = juce::KeyboardFocusTraverser().getAllComponents (editor.get());
            for (const auto* stop : stops)
                listed.add (controlOf (stop));
            EXPECT_EQ (listed.joinIntoString (" "), readingOrder.joinIntoString (" "));

            // Tab and Shift+Tab from each stop, as JUCE moves the focus: the
            // next one, and round again inside the editor at either end.
            ASSERT_EQ (stops.size(), (size_t) readingOrder.size());
            for (size_t i = 0; i < stops.size(); ++i)
            {
                auto* stop = stops[i];
                EXPECT_EQ (stop->findKeyboardFocusContainer(), editor.get());
                const auto traverser = stop->createKeyboardFocusTraverser();
                EXPECT_EQ (traverser->getNextComponent (stop), i + 1 < stops.size() ? stops[i + 1] : nullptr) << readingOrder[(int) i];
                EXPECT_EQ (traverser->getPreviousComponent (stop), i > 0 ? stops[i - 1] : nullptr) << readingOrder[(int) i];
            }
            editor.reset();
        }
}

// The focused control shows a ring: inside the control's bounds the window
// changes, around them nothing beyond the ring does, at 100 % and at 200 %.
// The preset box is focused in its text field, a part of it.
TEST_F (EditorKeyboard, FocusRingShowsOnTheFocusedControlOnly)
{
    open();
    auto& focus = editor->getKeyboardFocus();
    auto& box = child<juce::ComboBox> ("presetBox");
    juce::Component* boxField = nullptr;
    for (auto* part : box.getChildren())
        if (dynamic_cast<juce::Label*> (part) != nullptr)
            boxField = part;
    ASSERT_NE (boxField, nullptr);
    auto& ceiling = child<CeilingControl> ("ceilingControl").getButton();
    auto& ride = child<LoudnessControl> ("rideControl").getButton();
    auto& match = child<LoudnessControl> ("matchControl").getButton();

    struct Case
    {
        juce::Component* control;
        juce::Component* focused;
    };
    const Case cases[] { { &child<juce::Component> ("save"), &child<juce::Component> ("save") },
                         { &box, boxField },
                         { &ceiling, &ceiling },
                         { &ride, &ride },
                         { &match, &match },
                         { &child<juce::Component> ("gender"), &child<juce::Component> ("gender") },
                         { &child<juce::Component> ("power"), &child<juce::Component> ("power") },
                         { &child<juce::Component> ("outputGain"), &child<juce::Component> ("outputGain") } };
    const juce::Colour gold (0xffc99917);

    for (const auto percent : { 100, 200 })
    {
        editor->getWindowSizer().setPercent (percent);
        const auto scale = percent / 100;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (controlOf (c.control) + " at " + juce::String (percent) + " %");
            focus.follow (nullptr);
            const auto unfocused = snapshot();
            focus.follow (c.focused);
            const auto focused = snapshot();
            focus.follow (nullptr);

            const auto bounds = editor->getLocalArea (c.control, c.control->getLocalBounds());
            // The ring reaches 1 px (2 px at 200 %) past the outline; one more for its smoothing.
            const auto ringBounds = bounds.expanded (2 * scale);
            int inside = 0, outside = 0, fullGold = 0;
            for (int y = 0; y < focused.getHeight(); ++y)
                for (int x = 0; x < focused.getWidth(); ++x)
                {
                    const auto pixel = focused.getPixelAt (x, y);
                    if (pixel == unfocused.getPixelAt (x, y))
                        continue;
                    inside += bounds.contains (x, y) ? 1 : 0;
                    outside += ringBounds.contains (x, y) ? 0 : 1;
                    fullGold += pixel == gold ? 1 : 0;
                }
            EXPECT_GT (inside, 0);
            EXPECT_EQ (outside, 0);
            EXPECT_GT (fullGold, 0) << "a crisp ring has pixels of its full colour";
        }
    }
    // For the eye: the window at 200 % with the Power bar focused.
    focus.follow (&child<juce::Component> ("power"));
    save (snapshot(), "editor_focus_2x.png");
}

// A notch delivered as JUCE delivers it moves a control by the step the
// README gives: the ceiling 0.1 dB (1 dB with Shift) through its button,
// which passes the notch up to the control that also listens to it; a bar
// 1 % of its range (0.1 %); a gain knob 1 dB (Shift too: it moves in whole dB).
TEST_F (EditorKeyboard, OneWheelNotchMovesEachControlByItsStep)
{
    open();
    host.processor.setOutputCeiling (-1.0f);
    auto& ceilingControl = child<CeilingControl> ("ceilingControl");
    ceilingControl.refresh();
    auto& ceiling = ceilingControl.getButton();

    struct Case
    {
        float direction;
        bool shift;
        float ceilingDb, power, inputGainDb; // after the notch
    };
    const Case cases[] { { -1.0f, false, -1.1f, 0.14f, -1.0f },
                         { -1.0f, true, -2.1f, 0.139f, -2.0f },
                         { 1.0f, false, -2.0f, 0.149f, -1.0f },
                         { 1.0f, true, -1.0f, 0.15f, 0.0f } };
    auto& power = child<juce::Slider> ("power");
    auto& knob = child<juce::Slider> ("inputGain");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.direction) + (c.shift ? " with Shift" : ""));
        const auto modifiers = c.shift ? shift : juce::ModifierKeys();
        const auto onCeiling = mouseEventOn (ceiling, modifiers, 0);
        ceiling.mouseWheelMove (onCeiling, notch (c.direction));
        static_cast<juce::MouseListener&> (ceilingControl).mouseWheelMove (onCeiling, notch (c.direction));
        power.mouseWheelMove (mouseEventOn (power, modifiers, 0), notch (c.direction));
        knob.mouseWheelMove (mouseEventOn (knob, modifiers, 0), notch (c.direction));

        EXPECT_EQ (host.processor.getOutputCeiling(), std::optional<float> (c.ceilingDb));
        EXPECT_NEAR (host.value<powerIndex>().getPlainValue(), c.power, 1.0e-6f);
        EXPECT_EQ (host.value<inputGainIndex>().getPlainValue(), c.inputGainDb);
    }
}

// A key on a focused bar moves its parameter by the step, inside one change
// gesture for the host; a quick run of presses is one undo step. The other
// keys reach their steps and ends, on a bar and on a knob.
TEST_F (EditorKeyboard, KeysStepAFocusedBarOrKnob)
{
    open();
    auto& session = host.processor.getSession();
    auto& power = child<juce::Slider> ("power");
    HostLog log (host.processor);

    ASSERT_TRUE (power.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (host.value<powerIndex>().getPlainValue(), 0.16f, 1.0e-6f);
    EXPECT_EQ (log.events.joinIntoString (" "), "b0 v0=0.16 e0");

    for (int i = 0; i < 4; ++i)
        power.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_NEAR (host.value<powerIndex>().getPlainValue(), 0.20f, 1.0e-6f);
    ASSERT_TRUE (session.undo());
    EXPECT_EQ (host.value<powerIndex>().getPlainValue(), 0.15f) << "the run is one step";
    EXPECT_FALSE (session.undo());

    struct Case
    {
        const char* slider;
        juce::KeyPress key;
        double expected;
    };
    const Case cases[] { { "power", juce::KeyPress (juce::KeyPress::rightKey), 0.16 },
                         { "power", juce::KeyPress (juce::KeyPress::downKey, shift, 0), 0.159 },
                         { "power", juce::KeyPress (juce::KeyPress::leftKey), 0.149 },
                         { "power", juce::KeyPress (juce::KeyPress::pageUpKey), 0.249 },
                         { "power", juce::KeyPress (juce::KeyPress::endKey), 1.0 },
                         { "power", juce::KeyPress (juce::KeyPress::upKey), 1.0 },
                         { "power", juce::KeyPress (juce::KeyPress::homeKey), 0.0 },
                         { "outputGain", juce::KeyPress (juce::KeyPress::upKey), 1.0 },
                         { "outputGain", juce::KeyPress (juce::KeyPress::upKey, shift, 0), 2.0 },
                         { "outputGain", juce::KeyPress (juce::KeyPress::pageDownKey), -2.0 },
                         { "outputGain", juce::KeyPress (juce::KeyPress::homeKey), -20.0 },
                         { "outputGain", juce::KeyPress (juce::KeyPress::endKey), 20.0 } };
    for (const auto& c : cases)
    {
        auto& slider = child<juce::Slider> (c.slider);
        EXPECT_TRUE (slider.keyPressed (c.key));
        EXPECT_NEAR (slider.getValue(), c.expected, 1.0e-6) << c.slider << " " << c.key.getTextDescription();
    }
    const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
    EXPECT_FALSE (power.keyPressed (undoKey)) << "shortcuts pass to the editor";
}

// Space and Enter press a focused button: BYPASS, RIDE, MATCH, and GENDER (a step of its own).
TEST_F (EditorKeyboard, SpaceAndEnterPressAFocusedButton)
{
    open();
    auto& focus = editor->getKeyboardFocus();
    EXPECT_TRUE (focus.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), &child<juce::Button> ("bypass")));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return host.processor.isBypassSwitchOn(); }));
    EXPECT_TRUE (focus.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), &child<LoudnessControl> ("rideControl").getButton()));
    EXPECT_TRUE (focus.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &child<LoudnessControl> ("matchControl").getButton()));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return host.processor.getRideTarget().has_value() && host.processor.isLoudnessMatchOn(); }));
    EXPECT_TRUE (focus.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &child<juce::Button> ("gender")));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return host.value<genderIndex>().getPlainValue(); }));
    EXPECT_FALSE (focus.keyPressed (juce::KeyPress ('a', {}, 'a'), &child<juce::Button> ("gender")));

    ASSERT_TRUE (host.processor.getSession().undo());
    EXPECT_FALSE (host.value<genderIndex>().getPlainValue());
}

// The gain knobs follow the pointer up and down (and right and left), not
// round their centre: 100 px up from the centre raises the gain, down lowers
// it, and a drag up from just right of the centre raises it as well.
TEST_F (EditorKeyboard, GainKnobsDragUpAndDown)
{
    open();
    auto& knob = child<juce::Slider> ("outputGain");
    HostLog log (host.processor);
    struct Case
    {
        double before;
        juce::Point<float> from, by;
        int sign; // of the change
    };
    const Case cases[] { { 0.0, {}, { 0.0f, -100.0f }, 1 },
                         { 0.0, {}, { 0.0f, 100.0f }, -1 },
                         { 0.0, {}, { 100.0f, 0.0f }, 1 },
                         { 14.0, { 3.0f, 0.0f }, { 0.0f, -20.0f }, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.by.toString());
        knob.setValue (c.before, juce::sendNotificationSync);
        log.clear();
        const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        knob.mouseDown (mouseEventOn (knob, button, 1, c.from));
        knob.mouseDrag (mouseEventOn (knob, button, 1, c.from + c.by));
        knob.mouseUp (mouseEventOn (knob, {}, 1, c.from + c.by));
        const auto change = host.value<outputGainIndex>().getPlainValue() - c.before;
        EXPECT_EQ (change > 0.0 ? 1 : (change < 0.0 ? -1 : 0), c.sign) << change;
        const auto heard = log.events.joinIntoString (" ");
        EXPECT_TRUE (heard.startsWith ("b10 ") && heard.endsWith (" e10") && heard.indexOf ("b10") == heard.lastIndexOf ("b10")) << heard;
    }
}

// Notches from a wheel that clicks count one each, whatever their size;
// a smooth wheel's small moves add up to notches of a click's size.
TEST (WheelNotches, CountsClicksAndAddsUpSmoothTurns)
{
    auto wheel = [] (float dx, float dy, bool smooth, bool reversed = false) {
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        details.isSmooth = smooth;
        details.isReversed = reversed;
        return details;
    };
    constexpr float click = 50.0f / 256.0f;
    WheelNotches notches;
    EXPECT_EQ (notches.take (wheel (0.0f, click, false)), 1);
    EXPECT_EQ (notches.take (wheel (0.0f, -0.46875f, false)), -1) << "one click of a coarser wheel";
    EXPECT_EQ (notches.take (wheel (0.0f, click, false, true)), -1) << "reversed";
    EXPECT_EQ (notches.take (wheel (-click, 0.0f, false)), 1) << "sideways, as Shift and the wheel come on macOS";
    EXPECT_EQ (notches.take (wheel (0.0f, 0.0f, false)), 0);
    EXPECT_EQ (notches.take (wheel (0.0f, 0.4f * click, true)), 0);
    EXPECT_EQ (notches.take (wheel (0.0f, 0.4f * click, true)), 0);
    EXPECT_EQ (notches.take (wheel (0.0f, 0.4f * click, true)), 1);
    EXPECT_EQ (notches.take (wheel (0.0f, 2.0f * click, true)), 2);
    EXPECT_EQ (notches.take (wheel (0.0f, -2.5f * click, true)), -2);
}
