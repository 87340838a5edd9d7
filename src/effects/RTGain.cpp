/*
 * Scales the output in place, or writes the input times the factor when the blocks differ, reading
 * the atomic gain once per block.
 */
#include "effects/RTGain.h"

void RTGain::process (const FXContext& context)
{
    context.getOutputBlock().multiplyBy ((float) gain);
}

void RTGain::process (const FXContextNonReplacing& context)
{
    const auto& in = context.getInputBlock();
    const auto& out = context.getOutputBlock();
    const float factor = gain;
    const auto channels = juce::jmin (in.getNumChannels(), out.getNumChannels());
    // Only the overlap is written.
    const auto samples = (int) juce::jmin (in.getNumSamples(), out.getNumSamples());

    for (size_t ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::multiply (out.getChannelPointer (ch), in.getChannelPointer (ch), factor, samples);
}
