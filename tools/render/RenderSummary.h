#pragma once

#include "Loudness.h"

#include <juce_core/juce_core.h>

#include <optional>

// What one render measured. Output figures are those of the written file.
struct RenderSummary
{
    double sampleRate = 0.0;
    int channels = 0;
    double inputSeconds = 0.0;   // length of the input
    double outputSeconds = 0.0;  // input plus the effect's tail
    double realTimeFactor = 0.0; // seconds of audio rendered per second of wall time
    float peakIn = 0.0f, rmsIn = 0.0f, peakOut = 0.0f, rmsOut = 0.0f; // linear, all channels
    bool clipped = false; // PCM output whose peak went above full scale, so the file holds it cut off
    LoudnessFigures loudnessIn, loudnessOut;

    // Set with --loudness: the gain applied and why it is what it is.
    struct Normalisation
    {
        double targetLufs = 0.0, ceilingDbtp = 0.0;
        NormalisationGain gain;
    };
    std::optional<Normalisation> normalisation;
};

// One line: duration, real-time factor, levels and loudness in and out, the
// normalisation gain, and a warning when the PCM file had to cut off peaks
// above full scale.
juce::String describe (const RenderSummary& summary);
