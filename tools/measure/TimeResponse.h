#pragma once

#include "MeasuredProcessor.h"

#include <vector>

// Impulse responses of the processor and what the time plots read from them.

// The processor's output (both channels) for an impulse of `amplitude` at
// sample 0 followed by `seconds` of silence. Low enough for every compressor
// to stay idle.
juce::AudioBuffer<float> measureImpulseResponse (MeasuredProcessor& measured, double seconds, float amplitude = 0.5f);
juce::AudioBuffer<float> measureImpulseResponse (const Settings& settings, double seconds, float amplitude = 0.5f);

// The taps of the doubler and of the echo as a prepared processor holds them.
struct Tap
{
    double seconds;
    double gainDb;
};
std::vector<Tap> doublerTaps (Processor& processor);
std::vector<Tap> echoTaps (Processor& processor);

// The reverb's own contribution to a response made with the reverb blended in:
// `withReverb` minus `dryOnly` (the same settings with the reverb off) scaled
// by the dry share of the blend, which is found over `directSeconds` at the
// start, before the room's first sound arrives.
juce::AudioBuffer<float> reverbPart (const juce::AudioBuffer<float>& withReverb, const juce::AudioBuffer<float>& dryOnly,
                                     double rate, double directSeconds = 0.005);

// Schroeder's backward integral of the energy of both channels, in dB
// relative to the total energy: the energy decay curve, one value per sample.
std::vector<double> energyDecayDb (const juce::AudioBuffer<float>& response);

// RT60 from a straight line fitted (least squares) to the part of a decay
// curve between `upperDb` and `lowerDb`, extrapolated to -60 dB.
double decayTimeSeconds (const std::vector<double>& decayDb, double rate, double upperDb = -5.0, double lowerDb = -25.0);

// Energy of both channels in windows of `windowSamples`, in dB relative to the
// loudest window: one value per window.
std::vector<double> envelopeDb (const juce::AudioBuffer<float>& response, int windowSamples);
