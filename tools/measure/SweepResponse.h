#pragma once

#include "MeasuredProcessor.h"

#include <vector>

// The processor's magnitude response from one exponential sine sweep: the
// processed sweep (and its tail) divided by the sweep in the frequency domain.
struct SweepOptions
{
    double seconds = 8.0;        // length of the sweep
    double tailSeconds = 2.5;    // silence after it, for the reverb and echoes
    double levelDbfs = -40.0;    // peak level: the compressors, de-esser and limiter stay idle
    double startHz = 10.0;       // the sweep covers the plotted band with room at both ends
    double endHz = 22000.0;
    double smoothingOctaves = 0.0; // 0: the value at the nearest bin; else a power average over that width
};

struct ResponsePoint
{
    double frequencyHz;
    double gainDb;
};

// Frequencies from `lowHz` to `highHz`, `perOctave` to the octave (both ends included).
std::vector<double> logFrequencies (double lowHz, double highHz, int perOctave);

// Gain of the processor with `settings`, averaged in power over its two output
// channels, at each of `frequencies` (without smoothing: at the transform bin
// nearest to each, whose frequency the point carries).
std::vector<ResponsePoint> measureSweepResponse (const Settings& settings, const std::vector<double>& frequencies,
                                                 const SweepOptions& options);
