// RIDE and MATCH in the editor: the clicks switch the processor's settings,
// the captions and the gain lines show them, RIDE's target steps, and the
// window shows a setting changed anywhere else at once.
#include "EditorFixture.h"
#include "editor/ReadoutText.h"
#include "processor/LoudnessSettings.h"

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// One click of a mouse wheel as JUCE reports it on Linux, away from the user.
juce::MouseWheelDetails notch (float direction)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = direction * 50.0f / 256.0f;
    return wheel;
}
} // namespace

class LoudnessControls : public EditorWindow
{
protected:
    LoudnessControl& ride() { return child<LoudnessControl> ("rideControl"); }
    LoudnessControl& match() { return child<LoudnessControl> ("matchControl"); }

    // A notch as JUCE delivers one on the button: to the control as the
    // button's mouse listener, then again as the button passes it up.
    void turnWheel (LoudnessControl& control, float direction, bool shift)
    {
        auto& button = control.getButton();
        const auto event = mouseEventOn (button, shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys(), 0);
        button.mouseWheelMove (event, notch (direction));
        static_cast<juce::MouseListener&> (control).mouseWheelMove (event, notch (direction));
    }
};

// A click switches each setting on and off again, in both languages; RIDE
// switches on at the target last in effect, and MATCH's gain line shows only
// while it is on.
TEST_F (LoudnessControls, ClicksSwitchTheSettingsAndTheCaptionsShowThem)
{
    struct Case
    {
        const char* language;
        const char* rideOff;
        const char* rideOn;
        const char* matchOff;
        const char* matchOn;
    };
    const Case cases[] { { "en_US", "RIDE OFF", "RIDE \xe2\x88\x92" "18.0", "MATCH OFF", "MATCH" },
                         { "pt_BR", "NIVELAR DESL", "NIVELAR \xe2\x88\x92" "18.0", "IGUALAR DESL", "IGUALAR" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        open (c.language);
        EXPECT_EQ (ride().getCaption().getText(), utf8 (c.rideOff));
        EXPECT_EQ (match().getCaption().getText(), utf8 (c.matchOff));
        EXPECT_EQ (match().getGainLine().getText(), "");

        ride().getButton().triggerClick();
        match().getButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return host.processor.getRideTarget().has_value() && host.processor.isLoudnessMatchOn(); }));
        EXPECT_EQ (host.processor.getRideTarget(), std::optional<float> (LoudnessSettings::defaultRideLufs));
        EXPECT_EQ (ride().getCaption().getText(), utf8 (c.rideOn));
        EXPECT_EQ (match().getCaption().getText(), utf8 (c.matchOn));
        EXPECT_TRUE (ride().getButton().getToggleState());
        EXPECT_EQ (match().getGainLine().getText(), "0.0 dB") << "no audio yet: the stage starts from 0 dB";

        ride().getButton().triggerClick();
        match().getButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! host.processor.getRideTarget().has_value() && ! host.processor.isLoudnessMatchOn(); }));
        EXPECT_EQ (ride().getCaption().getText(), utf8 (c.rideOff));
        EXPECT_EQ (match().getCaption().getText(), utf8 (c.matchOff));
        EXPECT_EQ (match().getGainLine().getText(), "");
        EXPECT_FALSE (match().getButton().getToggleState());
        editor.reset();
    }

    // The target last in effect outlives the editor.
    host.processor.setRideTarget (-24.0f);
    host.processor.setRideTarget (std::nullopt);
    open();
    ride().getButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.processor.getRideTarget().has_value(); }));
    EXPECT_EQ (host.processor.getRideTarget(), std::optional<float> (-24.0f));
}

// While RIDE is on, each wheel notch and each arrow key moves its target by
// exactly 0.1 LU (1 LU with Shift), within -30 to -10; a double-click
// returns it to -18. While off, nothing moves it, and MATCH has no value to move.
TEST_F (LoudnessControls, RideTargetStepsByATenthOrOneWithShift)
{
    open();
    auto& control = ride();
    auto& button = control.getButton();
    turnWheel (control, 1.0f, false);
    control.keyPressed (juce::KeyPress (juce::KeyPress::upKey), &button);
    EXPECT_FALSE (host.processor.getRideTarget().has_value()) << "off stays off";

    host.processor.setRideTarget (-18.0f);
    control.refresh();
    struct Case
    {
        bool wheel; // else an arrow key
        float direction;
        bool shift;
        float expected;
    };
    const Case cases[] { { true, 1.0f, false, -17.9f },  { true, -1.0f, false, -18.0f }, { true, -1.0f, true, -19.0f },
                         { true, 1.0f, true, -18.0f },   { false, 1.0f, false, -17.9f }, { false, -1.0f, false, -18.0f },
                         { false, -1.0f, true, -19.0f }, { false, 1.0f, true, -18.0f },  { false, 1.0f, false, -17.9f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.wheel ? "notch " : "key ") + juce::String (c.direction) + (c.shift ? " with Shift" : ""));
        if (c.wheel)
            turnWheel (control, c.direction, c.shift);
        else
            EXPECT_TRUE (control.keyPressed (juce::KeyPress (c.direction > 0.0f ? juce::KeyPress::upKey : juce::KeyPress::downKey,
                                                             c.shift ? juce::ModifierKeys::shiftModifier : 0, 0),
                                             &button));
        EXPECT_EQ (host.processor.getRideTarget(), std::optional<float> (c.expected));
    }
    EXPECT_EQ (control.getCaption().getText(), utf8 ("RIDE \xe2\x88\x92" "17.9"));

    for (int i = 0; i < 30; ++i)
        control.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), &button);
    EXPECT_EQ (host.processor.getRideTarget(), std::optional<float> (LoudnessSettings::highestRideLufs));
    control.mouseDoubleClick (mouseEventOn (button, {}, 2));
    EXPECT_EQ (host.processor.getRideTarget(), std::optional<float> (LoudnessSettings::defaultRideLufs));

    host.processor.setLoudnessMatch (true);
    EXPECT_FALSE (match().keyPressed (juce::KeyPress (juce::KeyPress::upKey), &match().getButton())) << "the key goes on to the editor";
    turnWheel (match(), 1.0f, false);
    EXPECT_TRUE (host.processor.isLoudnessMatchOn());
}

// The gain lines follow the stages as audio moves them: a quiet tone has
// RIDE raise it, and MATCH takes back what the chain adds. The editor's
// timer brings each new figure; the figures keep one decimal and a sign.
TEST_F (LoudnessControls, GainLinesFollowTheStagesGains)
{
    struct Format
    {
        float decibels;
        const char* expected;
    };
    const Format formats[] { { 3.24f, "+3.2 dB" }, { -9.35f, "\xe2\x88\x92" "9.4 dB" }, { 12.0f, "+12.0 dB" },
                             { -24.0f, "\xe2\x88\x92" "24.0 dB" }, { 0.04f, "0.0 dB" }, { -0.04f, "0.0 dB" } };
    for (const auto& f : formats)
        EXPECT_EQ (LoudnessControl::gainText (f.decibels), utf8 (f.expected)) << f.expected;

    open();
    host.processor.setRideTarget (-18.0f);
    host.processor.setLoudnessMatch (true);
    // Two seconds of a tone about 30 LU under the target.
    for (int block = 0; block < 190; ++block)
    {
        auto tone = makeStereoTone (512, 0.02f);
        host.process (tone);
    }
    const auto rideGain = host.processor.getRideGainDb();
    const auto matchGain = host.processor.getMatchGainDb();
    EXPECT_GT (rideGain, 6.0f);
    EXPECT_GT (std::abs (matchGain), 0.5f);
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        return ride().getGainLine().getText() == LoudnessControl::gainText (rideGain)
               && match().getGainLine().getText() == LoudnessControl::gainText (matchGain);
    })) << ride().getGainLine().getText() << " " << match().getGainLine().getText();

    // For the eye: both on, at 100 % and at 200 %.
    save (snapshot(), "editor_loudness.png");
    save (editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f), "editor_loudness_2x.png");
}

// A restored state and a host's change show at the next poll of the editor.
TEST_F (LoudnessControls, ARestoredStateShowsAtOnce)
{
    open ("pt_BR");
    juce::XmlElement root ("Ferolune");
    LoudnessSettings::write (root, true, -20.5f);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (root, state);
    host.loadState (state);
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        return ride().getCaption().getText() == utf8 ("NIVELAR \xe2\x88\x92" "20.5") && match().getCaption().getText() == "IGUALAR";
    }));
    host.processor.setLoudnessMatch (false);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return match().getCaption().getText() == "IGUALAR DESL"; }));
}
