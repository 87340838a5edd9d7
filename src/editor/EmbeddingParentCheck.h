#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// Makes sure a host that embeds the editor's X window in a window of its own
// (LV2's ui:parent) has heard the editor's size.
//
// JUCE's LV2 hosting makes that parent window follow the editor only through
// the ConfigureNotify events of the editor's window, and it listens to them
// only once its own message loop has seen the window being created. The
// plug-in sets its size on another X connection, so when the size changes
// right after the window exists (a host passing ui:scaleFactor as it opens
// the editor), the event can reach the server before the host listens: the
// parent stays at its old size (1 x 1 on a first open) and clips the editor,
// and the host shows black where the editor did draw. The host cannot be
// mended from here, so for a while after each change of the window's size
// the editor looks at its parent and, while that is smaller than the window,
// configures the window once more so that the host hears its size again.
// message thread
class EmbeddingParentCheck
{
public:
    // Call often (the editor's timer); cheap while the window keeps its size.
    void check (juce::ComponentPeer* peer);

private:
    // What a change of the window's size looks like from the peer.
    struct WindowKey
    {
        void* window = nullptr;
        int width = 0, height = 0; // logical px
        double scale = 1.0;        // physical px per logical px

        bool operator== (const WindowKey& other) const noexcept;
    };

    enum class Parent
    {
        containsWindow, // or there is none to look at
        clipsWindow
    };

    static Parent lookAtParent (juce::ComponentPeer& peer);
    static void announceSizeAgain (juce::ComponentPeer& peer);

    WindowKey lastKey;
    uint32_t watchUntilMs = 0;
    uint32_t nextReminderMs = 0;
    uint32_t reminderGapMs = 0;
    int remindersLeft = 0;
};
