/*
 * Shows one label for whichever watched control the pointer is over or pressing. The controls'
 * mouse events set hovering and dragging for the current entry, and release() stamps the time once
 * both are off. The owner's periodic update() then either hides the label after lingerMs or calls
 * refresh(), which reads the text again and places the label over the control in the parent's
 * unscaled layout space.
 */
#include "editor/ValueReadout.h"

namespace
{
constexpr int labelHeight = 16;   // px: the 10 px face with room above and below
constexpr float paddingX = 5.0f;  // px either side of the text
constexpr int gap = 4;            // px between the label and its control
constexpr int margin = 2;         // px kept free at the window's edges
const juce::Colour face { 0xff333842 };   // the text buttons' face
const juce::Colour border { 0xff56595e }; // and their border
const juce::Colour lettering { 0xffffffff };
} // namespace

// The default clock is JUCE's millisecond counter; setClock replaces it.
ValueReadout::ValueReadout (const juce::Font& f) : font (f), clock ([] { return juce::Time::getMillisecondCounter(); })
{
    // Clicks pass through to whatever lies beneath, so the label never steals a press from a
    // control it covers.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

ValueReadout::~ValueReadout()
{
    for (auto& w : watched)
        w->control->removeMouseListener (this);
}

void ValueReadout::watch (juce::Component& control, TextSource source)
{
    // Each entry lives on the heap, so `current` stays valid when push_back reallocates the
    // vector.
    watched.push_back (std::make_unique<Watched> (Watched { &control, std::move (source) }));
    control.addMouseListener (this, false);
}

void ValueReadout::setClock (Clock c)
{
    clock = std::move (c);
}

const ValueReadout::Watched* ValueReadout::find (const juce::Component* control) const noexcept
{
    for (auto& w : watched)
        if (w->control == control)
            return w.get();
    return nullptr;
}

void ValueReadout::mouseEnter (const juce::MouseEvent& e)
{
    if (const auto* w = find (e.eventComponent))
    {
        // A drag belongs to the control it started on, so entering another control drops it.
        if (current != w)
            dragging = false;
        hovering = true;
        show (*w);
    }
}

void ValueReadout::mouseExit (const juce::MouseEvent& e)
{
    // Events from a control that is not shown leave the current state alone.
    if (current != nullptr && e.eventComponent == current->control)
    {
        hovering = false;
        release();
    }
}

void ValueReadout::mouseDown (const juce::MouseEvent& e)
{
    if (const auto* w = find (e.eventComponent))
    {
        if (current != w)
            hovering = false;
        dragging = true;
        show (*w);
    }
}

void ValueReadout::mouseUp (const juce::MouseEvent& e)
{
    if (current != nullptr && e.eventComponent == current->control)
    {
        dragging = false;
        // A drag ends with the pointer wherever it went.
        hovering = current->control->isMouseOver();
        release();
    }
}

void ValueReadout::show (const Watched& w)
{
    current = &w;
    shown = w.control;
    refresh();
    setVisible (true);
    toFront (false);
}

void ValueReadout::release()
{
    // The linger time counts from whichever of hover and drag ends last.
    if (! hovering && ! dragging)
        releasedAt = clock();
}

void ValueReadout::hide()
{
    current = nullptr;
    shown = nullptr;
    hovering = dragging = false;
    setVisible (false);
}

void ValueReadout::update()
{
    if (current == nullptr)
        return;
    // The unsigned subtraction stays right across the counter's wrap: releasedAt 0xFFFFFF00 and a
    // clock of 0x100 give 512 ms.
    if (! hovering && ! dragging && clock() - releasedAt >= lingerMs)
        hide();
    else
        refresh();
}

void ValueReadout::refresh()
{
    const auto newText = current->text();
    // Repaints only when the text changed, though it is read on every update.
    if (newText != text)
    {
        text = newText;
        repaint();
    }

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    // Placed in the parent's space before this label's own transform, the one
    // its siblings share when the window scales its layout.
    const auto toLayout = getTransform().inverted();
    // The control's bounds in the parent's coordinates, taken back through the scaling. At a scale
    // of 1.5, a control at parent x 300 lands at layout x 200.
    const auto control = parent->getLocalArea (current->control, current->control->getLocalBounds())
                             .toFloat().transformedBy (toLayout).getSmallestIntegerContainer();
    const auto parentWidth = juce::roundToInt (parent->getLocalBounds().toFloat().transformedBy (toLayout).getWidth());
    const auto width = (int) std::ceil (font.getStringWidthFloat (text) + 2.0f * paddingX);
    // The label is centred on the control and clamped between the margins. With parentWidth 900,
    // width 60 and a control centred at 20, x is 20 - 30 = -10, so it is clamped to 2. jmax pins a
    // label wider than the parent to the left margin.
    const auto x = juce::jlimit (margin, juce::jmax (margin, parentWidth - width - margin), control.getCentreX() - width / 2);
    auto y = control.getY() - gap - labelHeight;
    // A control at y 10 would put the label at 10 - 4 - 16 = -10, so it goes below the control
    // instead.
    if (y < margin)
        y = control.getBottom() + gap; // never over the control
    setBounds (x, y, width, labelHeight);
}

void ValueReadout::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the 1 px border on pixel centres inside the bounds.
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (face);
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (border);
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);
    g.setColour (lettering);
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
