/*
 * Connects the top bar's A/B, copy, undo and redo buttons to the EditSession. It also connects the
 * editor's recorded sliders and toggle, and the preset box's load and save hooks. Every change the
 * session makes itself ends in changed(), and so in refresh(), which rewrites the captions, dims
 * or lights the arrows and updates the modified flag. Slider drags and nudges become gestures
 * keyed by parameter index. The toggle's edit is recorded in buttonClicked, before its binding
 * writes the parameter. The destructor removes the hooks and listeners set here, because each of
 * them captures `this`.
 */
#include "editor/SessionControls.h"

#include "editor/EditorLayout.h"
#include "editor/ReadoutText.h"
#include "editor/StretchedTextButton.h"

namespace
{
// The arrows in the preset arrows' grey, white while pressed, and nearly the
// top bar's black while there is nothing to take back.
const juce::Colour arrowColour (0xff8a8f98);
const juce::Colour arrowPressedColour (0xffffffff);
const juce::Colour arrowUnavailableColour (0xff3a3d40);
constexpr float arrowStroke = 1.5f; // px

bool isUndoKey (const juce::KeyPress& key)
{
    // JUCE's commandModifier is Cmd on macOS and Ctrl elsewhere, so one test serves both
    // platforms.
    return key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0);
}

bool isRedoKey (const juce::KeyPress& key)
{
    return key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)
           || key == juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0);
}
} // namespace

// ---- the arrows ---------------------------------------------------------------

SessionControls::HistoryButton::HistoryButton (const juce::String& name, bool isRedo) : juce::Button (name), redo (isRedo)
{
    setWantsKeyboardFocus (true);
}

void SessionControls::HistoryButton::setAvailable (bool isAvailable)
{
    // refresh() calls this on every pass, so an unchanged state must not trigger a repaint.
    if (available == isAvailable)
        return;
    available = isAvailable;
    repaint();
}

void SessionControls::HistoryButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // Half a circle over the top, its arrowhead at the end pointing down:
    // anticlockwise (to the left) for undo, clockwise for redo. Vector, so it
    // is as sharp on a dense screen.
    const auto area = getLocalBounds().toFloat().reduced (arrowStroke * 0.5f);
    // Example: a 20 px wide area gives a radius of 7.2 px, with the centre 58 % of the way down,
    // leaving room for the arrowhead below.
    const auto radius = area.getWidth() * 0.36f;
    const auto centre = juce::Point<float> (area.getCentreX(), area.getY() + area.getHeight() * 0.58f);
    const auto side = redo ? 1.0f : -1.0f;

    juce::Path arc;
    // JUCE measures angles clockwise from twelve o'clock. For redo (side 1) the arc runs from −π/2
    // over the top to +π/2, and undo mirrors it, so the arc always ends at centre.x + side ×
    // radius.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, -side * juce::MathConstants<float>::halfPi,
                       side * juce::MathConstants<float>::halfPi, true);

    // The tip sits 0.75 radius below the arc's end. The triangle's base lies `head` above the tip
    // and is 2 × head wide, so the head points down.
    const auto tip = juce::Point<float> (centre.x + side * radius, centre.y + radius * 0.75f);
    const auto head = radius * 0.7f;
    juce::Path arrowhead;
    arrowhead.addTriangle (tip.x, tip.y, tip.x - head, tip.y - head, tip.x + head, tip.y - head);

    // Unavailable wins over pressed, so a dimmed arrow stays dim while it is clicked.
    g.setColour (! available ? arrowUnavailableColour : (down ? arrowPressedColour : arrowColour));
    g.strokePath (arc, juce::PathStrokeType (arrowStroke));
    g.fillPath (arrowhead);
}

// ---- the controls --------------------------------------------------------------------

SessionControls::SessionControls (EditSession& s, PresetHandlerBase& box, EditorLanguage l, const juce::Font& font)
    : session (s), presetBox (box), language (l), undoButton ("undo", false), redoButton ("redo", true)
{
    setUpTextButton (slotButton, slotCaption, "slot", font);
    setUpTextButton (copyButton, copyCaption, "copySlot", font);
    undoButton.setComponentID ("undo");
    redoButton.setComponentID ("redo");

    slotButton.onClick = [this] {
        session.switchSlots();
        changed();
    };
    copyButton.onClick = [this] {
        session.copyToOther();
        changed();
    };
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };

    // The box reports a load's start and its end with the preset's name, so the session sees both
    // around the load. A save ends in changed() so the marker updates at once.
    PresetHandlerBase::LoadHooks hooks;
    hooks.loadStarting = [this] { session.beginPresetLoad(); };
    hooks.loaded = [this] (const juce::String& name) {
        session.presetLoaded (name);
        changed();
    };
    hooks.saved = [this] {
        session.presetSaved();
        changed();
    };
    presetBox.setLoadHooks (std::move (hooks));

    // The arrows start unavailable, and this pass sets them from the session before the first
    // paint.
    refresh();
}

SessionControls::~SessionControls()
{
    // The hooks capture `this`; clearing them stops the box from calling into a destroyed object.
    presetBox.setLoadHooks ({});
    for (auto& [slider, index] : recordedSliders)
    {
        slider->removeListener (this);
        slider->onNudged = nullptr;
    }
    if (recordedToggle != nullptr)
        recordedToggle->removeListener (this);
}

void SessionControls::setUpTextButton (DenseImageButton& button, juce::Label& caption, const char* id, const juce::Font& font)
{
    button.setComponentID (id);
    useStretchedTextButtonFace (button);

    caption.setComponentID (juce::String (id) + "Label");
    useTextButtonCaptionLook (caption, font);
}

void SessionControls::addTo (juce::Component& parent)
{
    for (auto* component : { (juce::Component*) &slotButton, (juce::Component*) &slotCaption, (juce::Component*) &copyButton,
                              (juce::Component*) &copyCaption, (juce::Component*) &undoButton, (juce::Component*) &redoButton })
        parent.addAndMakeVisible (component);
}

void SessionControls::recordGestures (const std::vector<std::pair<StepSlider*, size_t>>& sliders, juce::Button& toggle, size_t toggleIndex)
{
    recordedSliders = sliders;
    for (auto& [slider, index] : recordedSliders)
    {
        slider->addListener (this);
        // After the notch's or the key's own gesture has made its step.
        slider->onNudged = [this, i = index] {
            session.nudged (i, juce::Time::getMillisecondCounterHiRes());
            refresh();
        };
    }
    recordedToggle = &toggle;
    recordedToggleIndex = toggleIndex;
    toggle.addListener (this);
}

void SessionControls::place()
{
    slotButton.setBounds (EditorLayout::slotButton);
    slotCaption.setBounds (EditorLayout::slotLabel);
    copyButton.setBounds (EditorLayout::copyButton);
    copyCaption.setBounds (EditorLayout::copyLabel);
    undoButton.setBounds (EditorLayout::undoButton);
    redoButton.setBounds (EditorLayout::redoButton);
}

void SessionControls::refresh()
{
    const auto bLive = session.isBLive();
    // The caption shows the live slot and flips with each switch.
    slotCaption.setText (bLive ? "B" : "A", juce::dontSendNotification);
    copyCaption.setText (ReadoutText::copyCaption (bLive), juce::dontSendNotification);
    undoButton.setAvailable (session.canUndo());
    redoButton.setAvailable (session.canRedo());

    // Changes made outside the session (a control still moving, the host
    // automating) reach the modified flag, and so the box's marker, from here.
    session.updateModified();
}

void SessionControls::changed()
{
    refresh();
}

void SessionControls::watch (ValueReadout& readout)
{
    readout.watch (slotButton, [this] { return ReadoutText::liveSlot (session.isBLive(), language); });
    readout.watch (copyButton, [this] { return ReadoutText::copySlot (session.isBLive(), language); });
    // nextUndo and nextRedo may be null; historyStep then gives the "nothing to undo" text.
    readout.watch (undoButton, [this] { return ReadoutText::historyStep (false, session.nextUndo(), language); });
    readout.watch (redoButton, [this] { return ReadoutText::historyStep (true, session.nextRedo(), language); });
}

void SessionControls::undo()
{
    // changed() only runs when the session actually took a step, so an empty history repaints
    // nothing.
    if (session.undo())
        changed();
}

void SessionControls::redo()
{
    if (session.redo())
        changed();
}

// ---- what the editor's controls and keys do ----------------------------------------------

void SessionControls::sliderDragStarted (juce::Slider* slider)
{
    // A slider that was not passed to recordGestures matches no entry and starts no gesture.
    for (auto& [recorded, index] : recordedSliders)
        if (recorded == slider)
            session.beginGesture (index);
}

void SessionControls::sliderDragEnded (juce::Slider* slider)
{
    for (auto& [recorded, index] : recordedSliders)
        if (recorded == slider)
            session.endGesture (index);
    // Refreshing after the gesture ends lights the undo arrow for the step it just recorded.
    refresh();
}

void SessionControls::buttonClicked (juce::Button* button)
{
    // Called before the binding's onClick sets the parameter: the toggle has
    // flipped, the parameter still holds the value before the click.
    if (button == recordedToggle)
        session.recordEdit (recordedToggleIndex, button->getToggleState() ? 1.0f : 0.0f);
}

bool SessionControls::keyPressed (const juce::KeyPress& key)
{
    if (isUndoKey (key))
    {
        undo();
        return true;
    }
    if (isRedoKey (key))
    {
        redo();
        return true;
    }
    // Returning false lets the editor handle any other key.
    return false;
}
