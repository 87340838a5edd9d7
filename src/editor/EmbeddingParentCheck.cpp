// JUCE's own X11 layer (its display connection and the Xlib functions it
// loads at run time), so the plug-in needs no link to libX11.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "EmbeddingParentCheck.h"

namespace
{
// Long enough for a host's message loop to reach the new window, short
// enough that a window that keeps its size costs nothing afterwards.
constexpr uint32_t watchMs = 2000;
// Reminders at 0, 25, 75, 175, 375 and 775 ms after a change: a host that is
// slow to start listening still hears one, a host that never follows is not
// pestered for ever.
constexpr uint32_t firstReminderGapMs = 25;
constexpr int maxReminders = 6;

bool isBefore (uint32_t a, uint32_t b) noexcept
{
    // The millisecond counter wraps after 49 days.
    return static_cast<int32_t> (a - b) < 0;
}
} // namespace

bool EmbeddingParentCheck::WindowKey::operator== (const WindowKey& other) const noexcept
{
    return window == other.window && width == other.width && height == other.height && scale == other.scale;
}

void EmbeddingParentCheck::check (juce::ComponentPeer* peer)
{
    if (peer == nullptr)
    {
        lastKey = {};
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();
    const auto bounds = peer->getBounds();
    const WindowKey key { peer->getNativeHandle(), bounds.getWidth(), bounds.getHeight(), peer->getPlatformScaleFactor() };
    if (! (key == lastKey))
    {
        lastKey = key;
        watchUntilMs = now + watchMs;
        nextReminderMs = now;
        reminderGapMs = firstReminderGapMs;
        remindersLeft = maxReminders;
    }

    if (! isBefore (now, watchUntilMs))
        return;

    if (lookAtParent (*peer) == Parent::containsWindow)
    {
        watchUntilMs = now; // the host has the size: nothing more to watch
        return;
    }

    if (remindersLeft > 0 && ! isBefore (now, nextReminderMs))
    {
        announceSizeAgain (*peer);
        --remindersLeft;
        nextReminderMs = now + reminderGapMs;
        reminderGapMs *= 2;
    }
}

#if JUCE_LINUX || JUCE_BSD

namespace
{
struct Geometry
{
    unsigned int width = 0, height = 0;
};

bool geometryOf (::Display* display, ::Window window, Geometry& geometry)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int border = 0, depth = 0;
    return juce::X11Symbols::getInstance()->xGetGeometry (display, window, &root, &x, &y, &geometry.width,
                                                          &geometry.height, &border, &depth)
        != 0;
}

// The editor's own connection to the X server: requests made on it reach
// the server after the ones that sized the window.
::Display* displayOfEditor()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
} // namespace

EmbeddingParentCheck::Parent EmbeddingParentCheck::lookAtParent (juce::ComponentPeer& peer)
{
    auto* display = displayOfEditor();
    const auto window = reinterpret_cast<::Window> (peer.getNativeHandle());
    if (display == nullptr || window == 0)
        return Parent::containsWindow;

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int numChildren = 0;
    if (x11->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return Parent::containsWindow;
    if (children != nullptr)
        x11->xFree (children);
    // A top-level window has nobody to tell.
    if (parent == 0 || parent == root)
        return Parent::containsWindow;

    Geometry own, outer;
    if (! geometryOf (display, window, own) || ! geometryOf (display, parent, outer))
        return Parent::containsWindow;
    return outer.width < own.width || outer.height < own.height ? Parent::clipsWindow : Parent::containsWindow;
}

void EmbeddingParentCheck::announceSizeAgain (juce::ComponentPeer& peer)
{
    auto* display = displayOfEditor();
    const auto window = reinterpret_cast<::Window> (peer.getNativeHandle());
    if (display == nullptr || window == 0)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    Geometry own;
    if (! geometryOf (display, window, own))
        return;
    // Configuring a window to the size it has reports nothing, so it goes one
    // pixel taller and back. The host hears two configures and, like JUCE's
    // own handler of the window, asks the server for the size when it handles
    // them, by which time the window has its size back.
    x11->xResizeWindow (display, window, own.width, own.height + 1);
    x11->xResizeWindow (display, window, own.width, own.height);
    x11->xFlush (display);
}

#else

EmbeddingParentCheck::Parent EmbeddingParentCheck::lookAtParent (juce::ComponentPeer&)
{
    return Parent::containsWindow;
}

void EmbeddingParentCheck::announceSizeAgain (juce::ComponentPeer&) {}

#endif
