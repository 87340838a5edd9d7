#pragma once

#include "LevelMeter.h"
#include "RenderOptions.h"
#include "RenderSummary.h"

#include <atomic>
#include <functional>

// What the normalisation wrote, with the figures of the written audio.
struct NormalisedFile
{
    bool ok = false;
    bool interrupted = false;
    juce::String error;
    RenderSummary::Normalisation normalisation;
    LoudnessFigures loudness;
    LevelMeter levels;
};

// Writes `processed` (the plug-in's output, a float WAV) to `output` brought to
// the options' loudness target, given `measured`, the figures of `processed`.
// One constant gain does it when the true peak stays under the ceiling (or
// with --no-limiter, the gain then lowered to keep it there). Otherwise, and
// always with the plug-in's ceiling on, the plug-in's true-peak limiter follows
// the gain; limiting takes some loudness away, so the written file is measured
// and written again with a corrected gain until it lands on the target.
// Every pass streams the file in blocks; none holds it whole.
NormalisedFile normaliseFile (const juce::File& processed, const juce::File& output, const RenderOptions& options,
                              const LoudnessFigures& measured, const std::function<void (double)>& progress,
                              const std::atomic<bool>* stop);
