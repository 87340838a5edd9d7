#pragma once

#include "RideTake.h"
#include "StaticCurve.h"
#include "SweepResponse.h"

// What the measuring tool measures and how long its signals are.
struct MeasurementPlan
{
    std::vector<int> macros;           // host indices of the macros whose responses are measured
    std::vector<float> macroValues;    // the values each is measured at
    SweepOptions sweep;
    int pointsPerOctave = 24;
    double timeEffectSmoothingOctaves = 1.0 / 6.0; // doubler, reverb and echo comb the spectrum: smoothed

    std::vector<float> powerValues { 0.0f, 0.5f, 1.0f };
    std::vector<float> deEssValues { 0.5f, 1.0f };
    std::vector<float> outputGains { -20.0f, 0.0f, 20.0f };
    double levelStepDb = 2.0;          // of the static curves, from -60 to 0 dBFS
    ToneOptions tone;

    double reverbSeconds = 2.5;        // the impulse responses' lengths
    double echoSeconds = 1.2;
    double doublerSeconds = 0.05;

    juce::StringArray presets;         // empty: none measured
    RideTakePlan ride;                 // the phrases RIDE levels

    // Everything the documentation shows.
    static MeasurementPlan full();
    // One macro at three values, short signals, two presets: a quick check of the pipeline.
    static MeasurementPlan quick();
};

// Runs the plan and writes its CSV files into `folder` (created if missing).
// Returns an error text, empty on success.
juce::String runMeasurements (const MeasurementPlan& plan, const juce::File& folder, bool verbose);
