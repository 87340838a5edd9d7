#pragma once

#include "editor/EditorSize.h"
#include "editor/EditorTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Makes the editor's window resizable: 75 % to 200 % of 900 x 540, always
// 5:3, by JUCE's bottom-right corner (its grip shows while the pointer is on
// it), by the host's own window resizing, by a menu on a right-click on the
// background (or Shift+F10), and by Ctrl+= and Ctrl+- (the next size of the
// menu) and Ctrl+0 (100 %). The children keep their places in the 900 x 540
// layout and are scaled together, so the window shows one picture at any
// size, drawn from the dense artwork above 100 %. The size is kept where the
// store says (the processor's state) and taken up again when a state is restored.
// message thread
class WindowSizer final : private juce::MouseListener, private juce::KeyListener
{
public:
    struct Store
    {
        std::function<double()> read;          // the kept size in percent
        std::function<void (double)> write;    // keeps a size in percent
        std::function<int()> restores;         // grows with every state restored
    };

    WindowSizer (juce::AudioProcessorEditor& editor, Store store, EditorLanguage language);
    ~WindowSizer() override;

    // Sizes the window as the store says; call once the editor's children exist.
    void openAtStoredSize();

    // From the editor's resized(), after the children are placed in the 900 x
    // 540 layout: scales them all into the window and keeps its size.
    void scaleChildren();

    // From the editor's timer: takes up the size a restored state carries.
    void followStore();

    // Sets the window to a size in percent (on the step grid, within the limits).
    void setPercent (double percent);
    // The size the window shows now.
    double getPercent() const;

    juce::PopupMenu createMenu() const;
    // Shows the menu at the pointer, or over the middle of the window for the keyboard.
    void showMenu (bool atPointer);
    // Applies a menu result (a size in percent; 0, the menu dismissed, changes nothing).
    void menuChosen (int result);

    const EditorSize::Constrainer& getConstrainer() const noexcept { return constrainer; }

    // Right-click on the editor's own area, the background.
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

private:
    // Draws the corner's grip only while the pointer is on it or drags it, so
    // the window at rest is the picture alone.
    struct CornerLook final : juce::LookAndFeel_V4
    {
        void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    };

    juce::Component* findCorner() const;

    juce::AudioProcessorEditor& editor;
    Store store;
    EditorLanguage language;
    EditorSize::Constrainer constrainer;
    CornerLook cornerLook;
    int restoresSeen = 0;
    juce::WeakReference<juce::Component> corner;

    JUCE_DECLARE_NON_COPYABLE (WindowSizer)
};
