#include "processor/InputGain.h"

#include "processor/FiniteSample.h"

void applyInputGain (const juce::dsp::AudioBlock<float>& block, float gain) noexcept
{
    // Runs of a fixed 8 samples, which the compiler turns into vector code at
    // the optimisation level the project builds with; the rest one by one.
    constexpr size_t run = 8;
    const auto samples = block.getNumSamples();
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* x = block.getChannelPointer (ch);
        size_t i = 0;
        for (; i + run <= samples; i += run)
            for (size_t k = 0; k < run; ++k)
                x[i + k] = finiteOrZero (x[i + k] * gain);
        for (; i < samples; ++i)
            x[i] = finiteOrZero (x[i] * gain);
    }
}
