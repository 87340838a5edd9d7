#pragma once

#include "AudioThreadWatch.h"

#include <string>
#include <vector>

// Where a recorded audio-thread call came from, found by resolving each
// frame of its stack to a binary, a function and a source line (dladdr and
// addr2line, after the session, off the audio thread).
//
//   plugin:  a frame of the plug-in bundle built from this repository's
//            sources lies on the stack: the plug-in's own code made the call.
//   wrapper: frames of the bundle, all from JUCE (its format wrapper and
//            modules) or the format SDKs; no plug-in code in between.
//   host:    no frame of the bundle at all: the hosting side did it.
struct StackReport
{
    enum class Origin
    {
        host,
        wrapper,
        plugin
    };

    struct Frame
    {
        std::string binary;
        std::string function; // innermost first when calls were inlined, joined by " <- "
        std::string location; // file:line of the innermost one
        bool ownSource = false;
    };

    AudioThreadWatch::Hit hit;
    Origin origin = Origin::host;
    std::vector<Frame> frames;

    // A readable block: what, how often, where from, and the stack.
    std::string describe (int maxShownFrames = 24) const;

    static const char* nameOf (Origin origin);

    // Resolves every hit; pluginBinaryName is the bundle's shared object file name.
    static std::vector<StackReport> resolve (const std::vector<AudioThreadWatch::Hit>& hits, const std::string& pluginBinaryName);

    // False when addr2line cannot be run.
    static bool canResolveSources();
};
