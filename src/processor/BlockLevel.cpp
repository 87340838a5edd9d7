#include "processor/BlockLevel.h"

#include <cmath>

float blockLevel (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = block.getNumChannels();
    const auto samples = block.getNumSamples();
    if (channels == 0 || samples == 0)
        return 0.0f;

    float sumOfChannelRms = 0.0f;
    for (size_t ch = 0; ch < channels; ++ch)
    {
        const auto* x = block.getChannelPointer (ch);
        float sum = 0.0f;
        for (size_t i = 0; i < samples; ++i)
            if (std::isfinite (x[i]))
                sum = (float) ((double) sum + (double) x[i] * (double) x[i]);
        sumOfChannelRms += std::sqrt (sum / (float) samples);
    }
    return sumOfChannelRms / (float) channels;
}

float blockLevel (const juce::AudioBuffer<double>& buffer) noexcept
{
    const auto channels = buffer.getNumChannels();
    const auto samples = buffer.getNumSamples();
    if (channels == 0 || samples == 0 || buffer.hasBeenCleared())
        return 0.0f;

    float sumOfChannelRms = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        double sum = 0.0;
        for (int i = 0; i < samples; ++i)
            sum += x[i] * x[i];
        sumOfChannelRms += (float) std::sqrt (sum / samples);
    }
    return sumOfChannelRms / (float) channels;
}
