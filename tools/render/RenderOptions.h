#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What the command line asks of the renderer.
struct RenderOptions
{
    juce::File input;              // empty: the built-in demo vocal
    juce::File output;
    int blockSize = 512;
    bool floatOutput = false;      // 32-bit float instead of 24-bit PCM
    juce::String preset;           // factory preset name or .preset path
    juce::File stateFile;          // a saved host state blob
    std::vector<std::pair<int, float>> settings; // parameter index, plain value
    bool bypass = false;
    bool listPresets = false;
    bool help = false;
    bool progress = false;         // forced on; otherwise only on a terminal
};

struct ParsedOptions
{
    std::optional<RenderOptions> options;
    juce::String error; // set when options is empty
};

// Parses argv (without the program name). Working directory resolves relative paths.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& workingDirectory);

// The usage text printed by --help.
juce::String renderUsage();
