#pragma once

#include "RenderOptions.h"

#include <functional>

struct RenderSummary
{
    double sampleRate = 0.0;
    int channels = 0;
    double inputSeconds = 0.0;   // length of the input
    double outputSeconds = 0.0;  // input plus the effect's tail
    double realTimeFactor = 0.0; // seconds of audio rendered per second of wall time
    float peakIn = 0.0f, rmsIn = 0.0f, peakOut = 0.0f, rmsOut = 0.0f; // linear, all channels
    bool clipped = false; // PCM output whose peak went above full scale, so the file holds it cut off
};

struct RenderResult
{
    bool ok = false;
    juce::String error;
    RenderSummary summary;
};

// Runs the plug-in's processor over the input in host-sized blocks and writes
// the result atomically: to a temporary file beside the output, moved into
// place only when everything was written. A failure leaves nothing behind.
// `progress` (optional) receives the finished fraction now and then.
RenderResult renderFile (const RenderOptions& options, const std::function<void (double)>& progress = {});

// The factory presets' names, in list order.
juce::StringArray factoryPresetNames();

// One line: duration, real-time factor, peak and RMS levels in and out, and a
// warning when the PCM file had to cut off peaks above full scale.
juce::String describe (const RenderSummary& summary);
