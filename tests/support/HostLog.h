#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// Everything the host hears of a processor's parameters while the log
// lives, in order: "v<index>=<value>" for a value, "b<index>" and
// "e<index>" for a gesture's begin and end; and every value exactly.
// the thread that changes the parameters
struct HostLog : juce::AudioProcessorParameter::Listener
{
    explicit HostLog (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    ~HostLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }
    void parameterValueChanged (int index, float value) override
    {
        events.add ("v" + juce::String (index) + "=" + juce::String (value));
        values.emplace_back (index, value);
    }
    void parameterGestureChanged (int index, bool starting) override { events.add ((starting ? "b" : "e") + juce::String (index)); }
    void clear()
    {
        events.clear();
        values.clear();
    }

    juce::AudioProcessor& processor;
    juce::StringArray events;
    std::vector<std::pair<int, float>> values; // index and normalised value
};
