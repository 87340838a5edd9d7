#pragma once

#include "processor/Processor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <utility>
#include <vector>

// Plain parameter values (host index, value in the parameter's own unit) laid
// over the INIT preset: every macro 0, Gender off, both gains 0 dB.
using Settings = std::vector<std::pair<int, float>>;

// The plug-in's processor driven as a host drives it: stereo buses, the
// settings restored before preparation (as when a project opens), then audio
// in blocks of one fixed size.
class MeasuredProcessor
{
public:
    static constexpr double defaultRate = 48000.0;
    static constexpr int defaultBlock = 512;

    explicit MeasuredProcessor (const Settings& settings, double rate = defaultRate, int block = defaultBlock);
    // Loads a factory preset (by name) over INIT before preparing; false when
    // there is no preset of that name.
    bool loadFactoryPreset (const juce::String& name);

    // Runs the whole buffer through the processor in place, block by block;
    // `afterBlock` (optional) is called after each with the samples done so far.
    void process (juce::AudioBuffer<float>& audio, const std::function<void (int)>& afterBlock = {});

    Processor& processor() { return plugin; }
    double rate() const { return sampleRate; }

private:
    void prepare();

    Processor plugin;
    double sampleRate;
    int blockSize;
    bool prepared = false;
};
