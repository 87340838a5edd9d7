#pragma once

#include "Loudness.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>

// The lowest and highest of a gain read after every block, in dB.
struct GainRange
{
    double lowestDb = 0.0, highestDb = 0.0;
    bool empty = true;

    void add (double db)
    {
        lowestDb = empty ? db : std::min (lowestDb, db);
        highestDb = empty ? db : std::max (highestDb, db);
        empty = false;
    }
};

// What one render measured. Output figures are those of the written file.
struct RenderSummary
{
    double sampleRate = 0.0;
    int channels = 0;
    double inputSeconds = 0.0;   // length of the input
    double outputSeconds = 0.0;  // input plus the effect's tail
    double realTimeFactor = 0.0; // seconds of audio rendered per second of wall time
    float peakIn = 0.0f, rmsIn = 0.0f, peakOut = 0.0f, rmsOut = 0.0f; // linear, all channels, finite samples only
    juce::int64 nonFiniteIn = 0, nonFiniteOut = 0; // samples (all channels) that were not finite, left out of the figures
    std::optional<double> outputCeilingDbtp; // the plug-in's own true-peak ceiling; none: off
    bool matchOn = false;                 // the plug-in's MATCH was on for the render
    std::optional<double> rideTargetLufs; // RIDE's target; none: off
    GainRange matchGain, rideGain;        // their gains over the render; empty while off
    std::optional<double> prerollSeconds; // the input heard first, so that their gains had settled; none: no pre-roll
    bool clipped = false; // PCM output whose peak went above full scale, so the file holds it cut off
    LoudnessFigures loudnessIn, loudnessOut;

    // Set with --loudness: the gain applied, why it is what it is, and what
    // the limiter after it did.
    struct Normalisation
    {
        double targetLufs = 0.0, ceilingDbtp = 0.0;
        NormalisationGain gain;
        std::optional<double> limiterReductionDb; // the limiter ran: its largest gain reduction (dB, >= 0)
        int passes = 1;                           // passes over the processed audio
        bool targetReached = false;               // the written file is at the target and under the ceiling
    };
    std::optional<Normalisation> normalisation;
};

// One line: duration, real-time factor, the plug-in's ceiling, MATCH and RIDE
// with their gain ranges, levels and
// loudness in and out, the normalisation gain and limiting, and a warning when the PCM file had to cut off peaks
// above full scale.
juce::String describe (const RenderSummary& summary);
