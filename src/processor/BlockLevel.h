#pragma once

#include <juce_dsp/juce_dsp.h>

// Meter level of a block: the mean over the channels of each channel's RMS.
// NaN and infinite samples are skipped in the sum (the count is not reduced),
// so one bad sample never turns the meter into NaN. Each square is taken in
// double precision and added to a single-precision running sum. A block
// without channels or samples has level 0.
float blockLevel (const juce::dsp::AudioBlock<float>& block) noexcept;

// Double-precision variant: sums in double without skipping; a buffer marked
// clear counts 0 for every channel.
float blockLevel (const juce::AudioBuffer<double>& buffer) noexcept;
