#pragma once

#include "MeasuredProcessor.h"

#include <vector>

// Output level against input level for a steady tone, each level held until
// the compressors have settled (their time constants are 0.3 s at most).
struct ToneOptions
{
    double frequencyHz = 1000.0;
    double settleSeconds = 1.0;  // per level, before measuring
    double measureSeconds = 0.2; // a whole number of periods at 1 kHz and 6 kHz
};

struct CurvePoint
{
    double inputDbfs;  // the tone's peak level (0 dBFS: a full-scale sine)
    double outputDbfs; // the output's peak level of the equivalent sine: RMS × √2, both channels
};

// Levels from `lowDbfs` to `highDbfs` in steps of `stepDb`.
std::vector<double> levelSteps (double lowDbfs, double highDbfs, double stepDb);

// One processor with `settings`, fed the tone at each level in turn (rising,
// with continuous phase).
std::vector<CurvePoint> measureStaticCurve (const Settings& settings, const std::vector<double>& levelsDbfs, const ToneOptions& options);
