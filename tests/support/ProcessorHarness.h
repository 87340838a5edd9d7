#pragma once

#include "processor/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A processor as a host would hold it: stereo buses, prepared, plus helpers
// to reach its host parameters by index and to save/restore state.
struct ProcessorHarness
{
    explicit ProcessorHarness (double rate = 48000.0, int block = 512, bool prepare = true)
    {
        if (prepare)
            processor.prepareToPlay (rate, block);
    }

    juce::AudioProcessorParameter& parameter (int index) { return *processor.getParameters()[index]; }

    template <size_t Index>
    auto& value() { return *std::get<Index> (processor.getPreset().getValues()); }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void loadState (const juce::MemoryBlock& block) { processor.setStateInformation (block.getData(), (int) block.getSize()); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    Processor processor;
};

// A stereo block of a sine (left) and a cosine (right), amplitude `gain`.
inline juce::AudioBuffer<float> makeStereoTone (int samples, float gain = 0.5f, double cyclesPerSample = 0.01)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * cyclesPerSample * i;
        buffer.setSample (0, i, gain * (float) std::sin (phase));
        buffer.setSample (1, i, gain * (float) std::cos (phase));
    }
    return buffer;
}
