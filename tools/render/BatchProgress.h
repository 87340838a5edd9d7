#pragma once

#include <juce_core/juce_core.h>

// The one progress line of a batch: files done, seconds of audio done and the
// time left, estimated from the audio rendered so far.
struct BatchProgress
{
    int filesDone = 0, filesTotal = 0;
    double secondsDone = 0.0, secondsTotal = 0.0; // input audio
    double elapsedSeconds = 0.0;                  // wall time since the batch began

    juce::String line() const;
};
