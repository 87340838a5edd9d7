/*
 * Computes meter levels by giving meanChannelRms a per-channel sample pointer and a lambda that
 * adds one square to the running sum.
 */
#include "processor/BlockLevel.h"
#include "util/MeanChannelRms.h"

#include <cmath>

float blockLevel (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = block.getNumChannels();
    const auto samples = block.getNumSamples();
    // An empty block returns 0 before meanChannelRms is asked for anything.
    if (channels == 0 || samples == 0)
        return 0.0f;

    return meanChannelRms<float> (
        channels, samples, [&block] (size_t ch) { return block.getChannelPointer (ch); },
        [] (float sum, float x) { return std::isfinite (x) ? (float) ((double) sum + (double) x * (double) x) : sum; });
}

float blockLevel (const juce::AudioBuffer<double>& buffer) noexcept
{
    const auto channels = buffer.getNumChannels();
    const auto samples = buffer.getNumSamples();
    // A buffer flagged as cleared is reported as silent without reading its samples.
    if (channels == 0 || samples == 0 || buffer.hasBeenCleared())
        return 0.0f;

    return meanChannelRms<double> (
        (size_t) channels, (size_t) samples, [&buffer] (size_t ch) { return buffer.getReadPointer ((int) ch); },
        [] (double sum, double x) { return sum + x * x; });
}
