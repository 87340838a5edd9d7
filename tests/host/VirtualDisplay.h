#pragma once

#include <string>

#include <sys/types.h>

// An Xvfb server of the test's own when no X display is set, so plug-in
// editors can open on machines without a screen. The DISPLAY variable
// points at it for the rest of the process; the server ends with the object
// (and with the process, should it die first).
//
// A bare server has no window manager, and with it none of the ICCCM atoms
// a manager (or any earlier client) would have created; JUCE looks those up
// without creating them and then sets window properties with atom 0, which
// Xlib answers with a fatal BadAtom. So the atoms are created here first.
class VirtualDisplay
{
public:
    // Starts a server only if DISPLAY is empty and Xvfb is installed; then
    // makes sure the display has the window-manager atoms.
    VirtualDisplay();
    ~VirtualDisplay();

    VirtualDisplay (const VirtualDisplay&) = delete;
    VirtualDisplay& operator= (const VirtualDisplay&) = delete;

    // True when an X display is available (ours or one that was set already).
    static bool isAvailable();

private:
    void startServer();
    // Starts Xvfb on display `displayNumber`; its number once it accepts
    // connections, or empty (the number was taken, or Xvfb failed).
    std::string tryServer (const char* xvfb, int displayNumber);
    static void createWindowManagerAtoms();

    pid_t server = -1;
};
