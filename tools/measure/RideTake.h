#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A take of phrases at different loudness, made from the built-in demo vocal
// (3 s pieces on a stereo track, each scaled to its phrase's integrated
// loudness), through a factory preset with RIDE off and on. Loudness is
// measured by libebur128, not by the plug-in's meter.
struct RideTakePlan
{
    juce::String preset = "Indie rock"; // little compression: the phrases' levels show through it
    float targetLufs = -18.0f;
    std::vector<double> phraseLufs { -30.0, -12.0, -24.0, -18.0 };
    // Where each phrase's 3 s piece starts in the demo vocal (seconds), so
    // that neighbours say different words; used in turn.
    std::vector<double> pieceStarts { 0.0, 3.9, 2.0, 4.3 };
    double phraseSeconds = 3.0, pauseSeconds = 1.0;
    double leadSeconds = 0.5, endSeconds = 2.5; // silence before the first phrase and after the last
};

struct RideTakeCurves
{
    struct Phrase
    {
        double startSeconds, endSeconds, inputLufs;
    };
    std::vector<Phrase> phrases;
    // Every 100 ms: the time of the middle of the 400 ms window (s), the
    // momentary loudness (LUFS, -inf in silence) of the take, of the output
    // with RIDE off and with RIDE on, and RIDE's gain at that time (dB).
    std::vector<double> seconds, input, rideOff, rideOn, rideGainDb;
};

// Empty curves when the demo vocal cannot be decoded or the preset is unknown.
RideTakeCurves measureRideTake (const RideTakePlan& plan);
