#pragma once

#include "RenderOptions.h"

#include <vector>

// One file to render and where its output goes.
struct RenderJob
{
    juce::File input;          // empty: the built-in demo vocal
    juce::File output;
    bool inOutputFolder = false; // the output's folder may have to be created
};

struct RenderPlan
{
    std::vector<RenderJob> jobs;
    juce::StringArray leftOut; // inputs passed over (renderer outputs, the output folder), for a note
    juce::String error;        // set when nothing may be rendered
};

// Turns the command line's inputs into jobs: folders become their audio files
// (sorted, hidden files passed over, subfolders only when recursive), the
// renderer's own outputs and anything inside the output folder are left out,
// and two inputs that would write the same output are an error.
RenderPlan planRenders (const RenderOptions& options);

// True for a name the renderer gives its outputs (*-ferolune.wav).
bool isRenderedOutput (const juce::File& file);
