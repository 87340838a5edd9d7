/*
 * Drives a Processor offline. The constructor fixes stereo buses and sets every parameter.
 * loadFactoryPreset can then replace them. process() prepares the plugin on its first call and
 * feeds it the buffer in fixed-size blocks. Settings and presets must therefore be applied before
 * the first process() call to be in place when prepareToPlay runs.
 */
#include "MeasuredProcessor.h"

#include "OfflineRenderer.h"

namespace
{
void setPlain (juce::AudioProcessorParameter* parameter, float value)
{
    // Only float and bool ParameterValue parameters are set, and any other kind is left unchanged.
    // A bool switches on at 0.5 or above.
    if (auto* p = dynamic_cast<ParameterValue<float>*> (parameter))
        p->setPlainValueAndNotify (value, false);
    else if (auto* b = dynamic_cast<ParameterValue<bool>*> (parameter))
        b->setPlainValueAndNotify (value >= 0.5f, false);
}
} // namespace

MeasuredProcessor::MeasuredProcessor (const Settings& settings, double rate, int block) : sampleRate (rate), blockSize (block)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    plugin.setBusesLayout (layout);

    const auto& parameters = plugin.getParameters();
    // Every parameter is first set to plain 0. The settings are then laid over it in order, so a
    // later entry for the same index wins.
    for (int i = 0; i < parameters.size(); ++i)
        setPlain (parameters[i], 0.0f);
    for (auto [index, value] : settings)
        setPlain (parameters[index], value);
}

bool MeasuredProcessor::loadFactoryPreset (const juce::String& name)
{
    auto root = findFactoryPreset (name);
    if (root == nullptr)
        return false;
    plugin.getPreset().applyPreset (*root);
    return true;
}

void MeasuredProcessor::prepare()
{
    plugin.prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void MeasuredProcessor::process (juce::AudioBuffer<float>& audio, const std::function<void (int)>& afterBlock)
{
    // Preparation happens once, on the first call. Later calls go on with the processor's running
    // state.
    if (! prepared)
        prepare();
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The view aliases the caller's channels from `start`, so the plugin writes in place. The
        // last block is shorter: 1000 samples at a block of 512 give 512 and 488, and afterBlock
        // receives 512 and then 1000.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                       juce::jmin (blockSize, audio.getNumSamples() - start));
        plugin.processBlock (view, midi);
        if (afterBlock)
            afterBlock (start + view.getNumSamples());
    }
}
