/*
 * Wires keyboard use into the editor. The constructor makes the editor a focus container, listens
 * to the editor's keys and to every focus change on the desktop, and adds the ring as a child.
 * Each add gives the control's child of the editor an explicit focus order one past the stops so
 * far and records a stop. follow looks through the stops for the first one that is or contains the
 * focused component and moves the ring there. keyPressed serves both the buttons added and the
 * editor itself.
 */
#include "editor/KeyboardFocus.h"

namespace
{
bool pressesButton (const juce::KeyPress& key)
{
    return key == juce::KeyPress::spaceKey || key == juce::KeyPress::returnKey;
}
} // namespace

KeyboardFocus::KeyboardFocus (juce::Component& e) : editor (e)
{
    editor.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    editor.addKeyListener (this);
    ring.setComponentID ("focusRing");
    editor.addAndMakeVisible (ring);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocus::~KeyboardFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Every listener registered in the constructor and in add is removed here, so no key or focus
    // event reaches this object after it is gone.
    for (auto& stop : stops)
        stop.control->removeKeyListener (this);
    editor.removeKeyListener (this);
    editor.removeChildComponent (&ring);
}

juce::Component& KeyboardFocus::placeInEditor (juce::Component& control) const
{
    auto* child = &control;
    // Climbs until the parent is the editor; a control outside the editor ends at its topmost
    // ancestor.
    while (child->getParentComponent() != nullptr && child->getParentComponent() != &editor)
        child = child->getParentComponent();
    return *child;
}

void KeyboardFocus::add (juce::Component& control, FocusRing::Shape shape, juce::Rectangle<int> outline)
{
    // JUCE's traversal sorts the editor's children by this order, then visits
    // each one's parts.
    placeInEditor (control).setExplicitFocusOrder ((int) stops.size() + 1);
    stops.push_back ({ &control, shape, outline });
    // Only buttons get this listener, for Space and Enter; other controls keep their own key
    // handling.
    if (dynamic_cast<juce::Button*> (&control) != nullptr)
        control.addKeyListener (this);
}

void KeyboardFocus::globalFocusChanged (juce::Component* focused)
{
    follow (focused);
}

void KeyboardFocus::follow (juce::Component* focused)
{
    for (const auto& stop : stops)
        if (focused != nullptr && (focused == stop.control || stop.control->isParentOf (focused)))
        {
            const auto outline = stop.outline.isEmpty() ? stop.control->getLocalBounds() : stop.outline;
            // The ring lies in the layout as the controls do: whole pixels there.
            ring.surround (ring.getLocalArea (stop.control, outline.toFloat()).toNearestInt().toFloat(), stop.shape);
            return;
        }
    ring.clear();
}

bool KeyboardFocus::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (auto* button = dynamic_cast<juce::Button*> (origin); button != nullptr && pressesButton (key))
    {
        button->triggerClick();
        return true;
    }

    if (origin == &editor && editor.hasKeyboardFocus (false) && key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // Reached only while the editor itself holds the focus. The traverser lists the focusable
        // components, so front is the first and back the last.
        const auto controls = juce::KeyboardFocusTraverser().getAllComponents (&editor);
        // With nothing focusable the key is left unhandled.
        if (controls.empty())
            return false;
        (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
        return true;
    }
    return false;
}
