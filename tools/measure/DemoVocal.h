#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The built-in demo vocal played as a mono voice on a stereo track (the same
// signal in both channels); `rate` receives its sample rate. Empty when it
// cannot be decoded.
juce::AudioBuffer<float> demoVocalOnStereoTrack (double& rate);
