#include "processor/Processor.h"

#include "editor/Editor.h"
#include "processor/BlockLevel.h"
#include "processor/InputGain.h"

Processor::Processor() = default;
Processor::~Processor() = default;

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

double Processor::getTailLengthSeconds() const
{
    return VocalProcessChain::tailSeconds (preparedRate.load());
}

void Processor::postPrepare (bool)
{
    preparedRate = (double) sampleRate;

    auto& inputGainParameter = chain->getParameterSet()->get<inputGainIndex>();
    inputGainParameter.setCallback ([this] (float decibels) {
        inputGain = std::pow (10.0f, decibels / 20.0f);
    });

    // The value the host or a restored state set before is in effect from now on.
    std::get<inputGainIndex> (preset->getValues())->pushValue();
}

void Processor::preProcess (FXContext& context)
{
    auto& block = context.getOutputBlock();
    applyInputGain (block, inputGain.load());
    inputLevel = blockLevel (block);
}

void Processor::postProcess (FXContext& context)
{
    outputLevel = blockLevel (context.getOutputBlock());
}

void Processor::preBypass (FXContext& context)
{
    inputLevel = blockLevel (context.getOutputBlock());
}

void Processor::postBypass (FXContext&)
{
    outputLevel = 0.0f;
}

void Processor::processBypassedDouble (juce::AudioBuffer<double>& buffer)
{
    inputLevel = blockLevel (buffer);
    outputLevel = 0.0f;
}

void Processor::processUnavailableDouble (juce::AudioBuffer<double>& buffer, bool bypassedBlock)
{
    if (! bypassedBlock)
    {
        const auto gain = (double) inputGain.load();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto y = x[i] * gain;
                x[i] = std::isfinite (y) ? y : 0.0;
            }
        }
    }

    const auto level = blockLevel (buffer);
    inputLevel = level;
    outputLevel = bypassedBlock ? 0.0f : level;
}

void Processor::processUnavailable (FXContext& context, bool bypassedBlock)
{
    const auto level = blockLevel (context.getOutputBlock());
    inputLevel = level;
    outputLevel = bypassedBlock ? 0.0f : level;
}
