#pragma once

#include <juce_dsp/juce_dsp.h>

// audio thread: multiplies every sample by gain and makes each result that
// is not finite (NaN, an infinity in the input, or a huge sample the gain
// pushed past the float range) a 0, in one pass. The chain then never sees
// a non-finite sample, which its delays and reverb would replay for seconds.
void applyInputGain (const juce::dsp::AudioBlock<float>& block, float gain) noexcept;
