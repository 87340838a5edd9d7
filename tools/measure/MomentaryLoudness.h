#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Loudness over time, measured by libebur128 (ITU-R BS.1770-4), not by the
// plug-in's own meter: one value every 100 ms, each of the window that ends
// there (momentary: 400 ms; short-term: 3 s), in LUFS; -inf in silence.
enum class LoudnessWindow
{
    momentary,
    shortTerm
};

std::vector<double> loudnessEvery100ms (const juce::AudioBuffer<float>& audio, double sampleRate, LoudnessWindow window);
