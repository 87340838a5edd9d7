#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What the command line asks of the renderer.
struct RenderOptions
{
    juce::File input;              // the one input file; empty: the built-in demo vocal or several inputs
    juce::File output;             // its output file
    std::vector<juce::File> inputs; // every input argument, files and folders, in command-line order
    juce::File outputFolder;       // --outdir (or -o naming a folder); empty: outputs beside their inputs
    bool recursive = false;        // folder inputs include their subfolders
    int jobs = 0;                  // files rendered at once; 0: one per core
    std::optional<double> loudnessTarget; // LUFS; none: no normalisation
    double truePeakCeiling = -1.0; // dBTP, held after the normalisation gain (default: --ceiling, else -1)
    bool limiter = true;           // a limiter holds that ceiling; false: the gain alone, lowered by it
    std::optional<double> outputCeiling; // dBTP, the plug-in's own true-peak ceiling; none: off
    bool match = false;            // --match: the plug-in's MATCH on; false: as the state left it
    std::optional<double> rideTarget; // --ride: RIDE on at this target (LUFS); none: as the state left it
    bool dualMono = false;         // measure mono files as played on two speakers
    juce::File report;             // JSON report; empty: none
    bool skipExisting = false;     // leave complete outputs as they are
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

// The name the renderer gives the output of `input`: "<name>-ferolune.wav".
juce::String renderedName (const juce::File& input);

// The usage text printed by --help.
juce::String renderUsage();
