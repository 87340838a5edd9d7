/*
 * Drives the whole editor through the EditorWindow fixture to check ValueReadout, the label that
 * names a control's value above it while the control is hovered or dragged. Mouse events are built
 * by hand and handed both to the control and to the readout. The readout's clock is replaced by
 * the fixture's now, so linger times are stepped exactly. The editor's poll timer, run by
 * pumpMessages and runMessageLoopUntil, updates and hides the label. Pixels are checked by
 * redrawing the expected words with the editor's typeface and comparing brightness, so text that
 * is set but drawn wrong, or not drawn at all, fails.
 */
#include "EditorFixture.h"
#include "editor/ReadoutText.h"
#include "editor/ValueReadout.h"

#include <cmath>
#include <thread>

namespace
{
// A single-click event at `where`, with `component` as both the event and the originating
// component, and both times set to now.
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> where, juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), where, modifiers, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, &component, now, where, now, 1, false };
}

juce::Point<float> centreOf (const juce::Component& component)
{
    return { 0.5f * (float) component.getWidth(), 0.5f * (float) component.getHeight() };
}

// The readout's face as the editor draws it, from the editor's typeface: what
// the words must look like wherever the readout stands.
juce::Image expectedLabel (const juce::String& words, int width, int height)
{
    // Has to match the editor's own drawing, DejaVu Sans from the bundled data at height 10 with
    // 0.06 extra kerning; if either side changes, showsWords fails for every control.
    juce::Font font (juce::Typeface::createSystemTypefaceFor (FeroluneData::DejaVuSans_ttf, (size_t) FeroluneData::DejaVuSans_ttfSize));
    font.setExtraKerningFactor (0.06f);
    font.setHeight (10.0f);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The readout's face colour, which the hover test also looks for once the label is gone.
    g.fillAll (juce::Colour (0xff333842));
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (words, 0, 0, width, height, juce::Justification::centred, false);
    return image;
}

// True when the snapshot shows `words` on the readout's face at `where`,
// compared inside the border.
bool showsWords (const juce::Image& shot, const juce::Rectangle<int>& where, const juce::String& words)
{
    const auto expected = expectedLabel (words, where.getWidth(), where.getHeight());
    int white = 0;
    // Starts 2 px in, skipping the border that the expected image does not draw.
    for (int y = 2; y < where.getHeight() - 2; ++y)
        for (int x = 2; x < where.getWidth() - 2; ++x)
        {
            const auto want = expected.getPixelAt (x, y);
            const auto got = shot.getPixelAt (where.getX() + x, where.getY() + y);
            // A brightness difference above 0.02 at any single pixel rejects the match.
            if (std::abs (want.getBrightness() - got.getBrightness()) > 0.02f)
                return false;
            white += want.getBrightness() > 0.9f ? 1 : 0;
        }
    return white > 10; // the comparison saw letters, not just the face
}
} // namespace

class ValueReadoutWindow : public EditorWindow
{
protected:
    ValueReadout& readout() { return child<ValueReadout> ("readout"); }

    // A clock the test moves by hand; the editor's poll timer then hides the readout.
    void useTestClock()
    {
        // The readout reads `now`, which only moves when the test changes it.
        readout().setClock ([this] { return now; });
    }

    // Presses on a control and moves it to `where`, as the mouse does:
    // the control and the readout both hear the events.
    void press (juce::Component& control, juce::Point<float> where)
    {
        const auto event = mouseEventAt (control, where, juce::ModifierKeys::leftButtonModifier);
        control.mouseDown (event);
        readout().mouseDown (event);
    }

    void release (juce::Component& control, juce::Point<float> where)
    {
        const auto event = mouseEventAt (control, where);
        control.mouseUp (event);
        readout().mouseUp (event);
    }

    void enter (juce::Component& control) { readout().mouseEnter (mouseEventAt (control, centreOf (control))); }
    // (-5, -5) lies outside the control's bounds, so the exit happens off the control.
    void leave (juce::Component& control) { readout().mouseExit (mouseEventAt (control, { -5.0f, -5.0f })); }

    // Hidden means both not visible and tracking no control.
    bool readoutHidden() { return ! readout().isVisible() && readout().getShownControl() == nullptr; }

    juce::uint32 now = 5000;
};

TEST_F (ValueReadoutWindow, DraggingABarShowsItsValueAboveItInBothLanguages)
{
    struct Case
    {
        const char* language;
        const char* name;
        const char* wrongName;
    };
    for (const auto& c : { Case { "en_US", "Power", "Pot\xc3\xaancia" }, Case { "pt_BR", "Pot\xc3\xaancia", "Power" } })
    {
        open (c.language);
        auto& power = child<juce::Slider> ("power");
        // Pressed about three quarters up the bar; a linear slider jumps there.
        press (power, { 6.0f, 0.26f * (float) power.getHeight() });
        // On a vertical linear slider a press 0.26 of the height from the top is 1 - 0.26 = 0.74
        // of the range, give or take the 0.03 allowed.
        const auto value = host.value<powerIndex>().getPlainValue();
        ASSERT_NEAR (value, 0.74f, 0.03f);
        // Rounded to nearest, as ReadoutText::macro rounds, so 0.74 gives "74".
        const auto percent = juce::String ((int) std::lround (value * 100.0f));
        const auto words = juce::String::fromUTF8 (c.name) + " " + percent + " %";
        EXPECT_TRUE (runMessageLoopUntil ([&] { return readout().getText() == words; })) << readout().getText();

        const auto shot = snapshot();
        save (shot, (juce::String ("readout_drag_") + c.language + ".png").toRawUTF8());
        const auto label = readout().getBounds();
        const auto bar = EditorLayout::macroSliders[0];
        EXPECT_TRUE (readout().isVisible());
        EXPECT_TRUE (showsWords (shot, label, words)) << words << " at " << label.toString();
        // The other language's name with the same figure must not match, which shows the pixel
        // comparison tells words apart.
        EXPECT_FALSE (showsWords (shot, label, juce::String::fromUTF8 (c.wrongName) + " " + percent + " %"));
        EXPECT_LE (std::abs (label.getCentreX() - bar.getCentreX()), 1) << "centred on the bar";
        EXPECT_LT (label.getBottom(), bar.getY()) << "above the bar, not over it";
        // The bar must show frame (int) (127 x value), for example 0.74 gives 93.98, so 93, which
        // shows the label does not cover it.
        EXPECT_TRUE (barShows (shot, 0, greenBar, (int) (127.0f * value))) << "the dragged bar stays in sight";
        release (power, { 6.0f, 0.26f * (float) power.getHeight() });
        // Closing the editor lets the next language open a fresh one.
        editor.reset();
    }
}

TEST_F (ValueReadoutWindow, HoverShowsLeavingHidesOneSecondLater)
{
    open();
    useTestClock();
    auto& knob = child<juce::Slider> ("outputGain");
    enter (knob);
    EXPECT_EQ (readout().getShownControl(), &knob);
    EXPECT_EQ (readout().getText(), "Output 0 dB");
    auto shot = snapshot();
    EXPECT_TRUE (showsWords (shot, readout().getBounds(), "Output 0 dB"));

    // Resting there, it stays however long.
    now += 10 * ValueReadout::lingerMs;
    // The poll timer runs with the clock far past lingerMs; while the pointer rests on the control
    // nothing hides the label.
    pumpMessages (60);
    EXPECT_TRUE (readout().isVisible());

    leave (knob);
    // The linger counts from the exit: one millisecond short still shows the label, and the full
    // lingerMs hides it.
    now += ValueReadout::lingerMs - 1;
    pumpMessages (60);
    EXPECT_TRUE (readout().isVisible()) << "still up just before the second is over";
    now += 1;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return readoutHidden(); }));
    shot = snapshot();
    // Once hidden, a pixel inside the label's old bounds no longer shows the face colour.
    EXPECT_NE (shot.getPixelAt (readout().getX() + 3, readout().getY() + 3), juce::Colour (0xff333842)) << "gone from the picture";

    // A drag that ends off the control lingers the same second.
    auto& power = child<juce::Slider> ("power");
    press (power, centreOf (power));
    EXPECT_EQ (readout().getShownControl(), &power);
    // During a drag the clock may run past lingerMs by any amount; the release starts the linger.
    now += 5 * ValueReadout::lingerMs;
    pumpMessages (60);
    EXPECT_TRUE (readout().isVisible()) << "up for the whole drag";
    // y = -40 lies above the slider, so the drag ends off the control.
    release (power, { 6.0f, -40.0f });
    now += ValueReadout::lingerMs - 1;
    pumpMessages (60);
    EXPECT_TRUE (readout().isVisible());
    now += 1;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return readoutHidden(); }));
}

TEST_F (ValueReadoutWindow, HostAutomationDuringAHoverUpdatesTheText)
{
    open();
    auto& knob = child<juce::Slider> ("outputGain");
    enter (knob);
    ASSERT_EQ (readout().getText(), "Output 0 dB");

    // -2.5 dB lies between the knob's whole-decibel steps; the readout tells it.
    std::thread automation ([&] { host.parameter (outputGainIndex).setValue ((-2.5f + 20.0f) / 40.0f); });
    // The thread sets the normalised value (-2.5 + 20) / 40 = 0.4375, which spans -20 to +20 dB;
    // joining puts the value in place before the message loop runs.
    automation.join();
    const auto expected = juce::String::fromUTF8 ("Output \xe2\x88\x92" "2.5 dB");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return readout().getText() == expected; })) << readout().getText();
    EXPECT_TRUE (showsWords (snapshot(), readout().getBounds(), expected));

    auto& gender = child<juce::Button> ("gender");
    enter (gender);
    EXPECT_EQ (readout().getText(), "Gender: Male");
    // A button follows the same path: the hovered gender toggle's text follows a value set from
    // another thread.
    std::thread flip ([&] { host.parameter (genderIndex).setValue (1.0f); });
    flip.join();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return readout().getText() == "Gender: Female"; })) << readout().getText();
}

TEST_F (ValueReadoutWindow, ReadoutStaysInsideTheWindowAndOffItsControl)
{
    open ("pt_BR");
    // Portuguese, the longer gender words and both loudness controls on give the widest texts, the
    // hardest case for staying inside the window.
    host.parameter (genderIndex).setValueNotifyingHost (1.0f); // the longest words: "Gênero: Feminino"
    // RIDE and MATCH on, by the window's edges: "Nivelar em −18 LUFS, ganho 0 dB".
    host.processor.setRideTarget (-18.0f);
    host.processor.setLoudnessMatch (true);
    std::vector<juce::Component*> controls;
    for (const auto* id : { "power", "focus", "fat", "doubler", "reverb", "delay", "clarity", "deEss", "inputGain", "outputGain", "gender" })
        controls.push_back (&child<juce::Component> (id));
    controls.push_back (&child<LoudnessControl> ("rideControl").getButton());
    controls.push_back (&child<LoudnessControl> ("matchControl").getButton());
    for (auto* control : controls)
    {
        const auto id = control->getComponentID();
        enter (*control);
        // Lets the editor place and paint the label before its bounds are read.
        pumpMessages (40);
        const auto label = readout().getBounds();
        EXPECT_EQ (readout().getShownControl(), control) << id;
        EXPECT_TRUE (editor->getLocalBounds().contains (label)) << id << " " << label.toString();
        // The control's bounds are converted to editor coordinates so they compare with the
        // label's.
        EXPECT_FALSE (label.intersects (editor->getLocalArea (control, control->getLocalBounds()))) << id << " " << label.toString();
        EXPECT_TRUE (showsWords (snapshot(), label, readout().getText())) << id;
        leave (*control);
    }
    // controls.back() is MATCH's button and the entry before it RIDE's, as they were pushed last
    // above.
    enter (*controls.back());
    // Compared against ReadoutText::match with the processor's current gain, so the check holds
    // whatever gain the stage reports.
    EXPECT_EQ (readout().getText(), ReadoutText::match (true, host.processor.getMatchGainDb(), EditorLanguage::portuguese));
    enter (*controls[controls.size() - 2]);
    EXPECT_EQ (readout().getText(), juce::String::fromUTF8 ("Nivelar em \xe2\x88\x92" "18 LUFS, ganho 0 dB"));
}

TEST_F (ValueReadoutWindow, KnobResetGesturesStayAsTheyWere)
{
    open();
    auto& knob = child<juce::Slider> ("inputGain");
    // Synchronous notification moves the parameter to 6 dB before the hover starts.
    knob.setValue (6.0, juce::sendNotificationSync);
    enter (knob);
    // The double-click reaches the knob while the readout shows it, and must still reset both knob
    // and parameter to 0 dB.
    knob.mouseDoubleClick (mouseEventAt (knob, centreOf (knob)));
    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_FLOAT_EQ (host.value<inputGainIndex>().getPlainValue(), 0.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return readout().getText() == "Input 0 dB"; }));
}
