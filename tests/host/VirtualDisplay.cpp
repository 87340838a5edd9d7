#include "VirtualDisplay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const xvfbCandidates[] { "/usr/bin/Xvfb", "/usr/local/bin/Xvfb" };

const char* findXvfb()
{
    for (const auto* path : xvfbCandidates)
        if (::access (path, X_OK) == 0)
            return path;
    return nullptr;
}

// Reads the display number Xvfb writes once it accepts connections.
std::string readLine (int fd)
{
    std::string line;
    char c = 0;
    while (::read (fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}
} // namespace

VirtualDisplay::VirtualDisplay()
{
    if (! isAvailable())
        startServer();
    if (isAvailable())
        createWindowManagerAtoms();
}

void VirtualDisplay::startServer()
{
    const auto* xvfb = findXvfb();
    if (xvfb == nullptr)
        return;

    // Never display 0: a JUCE process started without DISPLAY connects to
    // :0 on its own, and dies when a server there goes away under it (a
    // benchmark running beside the tests did). Numbers from 64 on, spread by
    // the process id; a number in use makes Xvfb exit at once, so try the next.
    const auto first = 64 + (int) (::getpid() % 256);
    for (int attempt = 0; attempt < 32; ++attempt)
    {
        const auto number = tryServer (xvfb, first + attempt);
        if (! number.empty())
        {
            ::setenv ("DISPLAY", (":" + number).c_str(), 1);
            return;
        }
    }
    std::fprintf (stderr, "VirtualDisplay: Xvfb did not start\n");
}

std::string VirtualDisplay::tryServer (const char* xvfb, int displayNumber)
{
    int pipeFds[2];
    if (::pipe (pipeFds) != 0)
        return {};

    server = ::fork();
    if (server == 0)
    {
        // The server must not outlive a test binary that crashes.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        ::close (pipeFds[0]);
        const auto display = ":" + std::to_string (displayNumber);
        const auto fd = std::to_string (pipeFds[1]);
        // Large enough for the editor at twice its size (1800 x 1080).
        ::execl (xvfb, "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                 "2560x1600x24", static_cast<char*> (nullptr));
        ::_exit (127);
    }

    ::close (pipeFds[1]);
    const auto number = server > 0 ? readLine (pipeFds[0]) : std::string();
    ::close (pipeFds[0]);
    if (number.empty() && server > 0)
    {
        ::waitpid (server, nullptr, 0);
        server = -1;
    }
    return number;
}

// The names JUCE's X11 layer looks up without creating them. Xlib is
// loaded the way JUCE loads it, so the binary needs no link to it.
void VirtualDisplay::createWindowManagerAtoms()
{
    auto* xlib = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xlib == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtoms = int (*) (void*, char**, int, int, unsigned long*);
    using CloseDisplay = int (*) (void*);
    auto open = reinterpret_cast<OpenDisplay> (::dlsym (xlib, "XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtoms> (::dlsym (xlib, "XInternAtoms"));
    auto close = reinterpret_cast<CloseDisplay> (::dlsym (xlib, "XCloseDisplay"));

    if (open != nullptr && intern != nullptr && close != nullptr)
        if (auto* display = open (nullptr))
        {
            const char* names[] { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN" };
            constexpr int count = sizeof (names) / sizeof (names[0]);
            unsigned long atoms[count] {};
            intern (display, const_cast<char**> (names), count, 0 /* create them */, atoms);
            close (display);
        }
    ::dlclose (xlib);
}

VirtualDisplay::~VirtualDisplay()
{
    if (server <= 0)
        return;
    ::kill (server, SIGTERM);
    ::waitpid (server, nullptr, 0);
}

bool VirtualDisplay::isAvailable()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != '\0';
}
