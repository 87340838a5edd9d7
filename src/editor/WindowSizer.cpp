/*
 * Ties the editor's size to a percentage kept in the Store. Menu, keyboard and setPercent all ask
 * EditorSize for bounds and call setSize. The editor's resized() then calls scaleChildren, which
 * scales every child except the resize corner and writes the new percent back. followStore
 * compares the store's restore counter with the last one it saw, so each restored state resizes
 * the window once.
 */
#include "editor/WindowSizer.h"

#include "editor/SizeMenu.h"

namespace
{
// The grip's lines: the text buttons' border grey.
const juce::Colour gripColour (0xff56595e);
} // namespace

// restoresSeen starts at the current count, so only restores after construction resize the window.
WindowSizer::WindowSizer (juce::AudioProcessorEditor& e, Store s, EditorLanguage l)
    : editor (e), store (std::move (s)), language (l), restoresSeen (store.restores())
{
    // The constrainer first: every change of it makes a new corner.
    editor.setConstrainer (&constrainer);
    // The second true asks JUCE for its own corner component, which findCorner looks for just
    // after.
    editor.setResizable (true, true);
    // The corner is held as a weak reference, so it reads as null if the editor deletes it.
    corner = findCorner();
    if (corner != nullptr)
    {
        corner->setLookAndFeel (&cornerLook);
        // The grip is drawn only on hover or drag, so the corner must repaint as the pointer comes
        // and goes.
        corner->setRepaintsOnMouseActivity (true);
    }

    editor.addMouseListener (this, false);
    editor.addKeyListener (this);
}

WindowSizer::~WindowSizer()
{
    editor.removeKeyListener (this);
    editor.removeMouseListener (this);
    // The corner may outlive this sizer, whose cornerLook is destroyed with it, so the corner's
    // look is reset first.
    if (corner != nullptr)
        corner->setLookAndFeel (nullptr);
}

juce::Component* WindowSizer::findCorner() const
{
    // Takes the first direct child that is a ResizableCornerComponent.
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            return child;
    return nullptr;
}

void WindowSizer::openAtStoredSize()
{
    setPercent (store.read());
}

void WindowSizer::scaleChildren()
{
    const auto scale = EditorSize::pictureScale (editor.getWidth(), editor.getHeight());
    // Exactly no transform at 100 %: the window draws as it did before it could resize.
    const auto transform = scale == 1.0f ? juce::AffineTransform() : juce::AffineTransform::scale (scale);
    // The corner is left unscaled so it stays on the window's real corner.
    for (auto* child : editor.getChildren())
        if (child != corner.get())
            child->setTransform (transform);
    // Writes on every resize, host-driven ones included, so the store follows the window.
    store.write (getPercent());
}

void WindowSizer::followStore()
{
    const auto restores = store.restores();
    // An unchanged counter means no state was restored since the last check.
    if (restores == restoresSeen)
        return;
    restoresSeen = restores;
    setPercent (store.read());
}

void WindowSizer::setPercent (double percent)
{
    const auto bounds = EditorSize::boundsFor (percent);
    editor.setSize (bounds.getWidth(), bounds.getHeight());
}

double WindowSizer::getPercent() const
{
    return EditorSize::percentOf (editor.getWidth(), editor.getHeight());
}

juce::PopupMenu WindowSizer::createMenu() const
{
    return SizeMenu::create (getPercent(), language);
}

void WindowSizer::showMenu (bool atPointer)
{
    auto options = juce::PopupMenu::Options();
    // From the keyboard there is no pointer position, so the menu is aimed at a 1 x 1 area at the
    // window's centre.
    if (! atPointer)
        options = options.withTargetScreenArea (editor.getScreenBounds().withSizeKeepingCentre (1, 1));
    // The menu answers later, when the editor may already be deleted; the result is applied only
    // while it still exists.
    juce::Component::SafePointer<juce::Component> alive (&editor);
    createMenu().showMenuAsync (options, [this, alive] (int result) {
        if (alive != nullptr)
            menuChosen (result);
    });
}

void WindowSizer::menuChosen (int result)
{
    // Item IDs are sizes in percent; 0 means the menu was dismissed.
    if (result > 0)
        setPercent (result);
}

void WindowSizer::mouseDown (const juce::MouseEvent& e)
{
    // Only clicks on the editor's own area reach here, since the listener was added without nested
    // children.
    if (e.eventComponent == &editor && e.mods.isPopupMenu())
        showMenu (true);
}

bool WindowSizer::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    // The modifiers must be exactly Shift; Ctrl+Shift+F10 passes on.
    if (code == juce::KeyPress::F10Key && mods == juce::ModifierKeys::shiftModifier)
    {
        showMenu (false);
        return true;
    }
    // Returning false lets unhandled keys reach other listeners and the host.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;
    // '=' counts as well as '+', since many layouts put plus on the equals key.
    if (code == '=' || code == '+' || code == juce::KeyPress::numberPadAdd)
        setPercent (EditorSize::nextMenuSize (getPercent(), 1));
    else if (code == '-' || code == juce::KeyPress::numberPadSubtract)
        setPercent (EditorSize::nextMenuSize (getPercent(), -1));
    else if (code == '0' || code == juce::KeyPress::numberPad0)
        setPercent (100.0);
    else
        return false;
    return true;
}

void WindowSizer::CornerLook::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    if (! isMouseOver && ! isMouseDragging)
        return;
    // Three short diagonals across the corner, as window grips are drawn.
    g.setColour (gripColour);
    // Each line runs from the right edge up to the bottom edge, 2 px in from both, 5, 9 and 13 px
    // long.
    const auto right = (float) w - 2.0f;
    const auto bottom = (float) h - 2.0f;
    for (const auto length : { 5.0f, 9.0f, 13.0f })
        g.drawLine (right, bottom - length, right - length, bottom, 1.5f);
}
