#include "processor/Processor.h"

#include "editor/Editor.h"
#include "processor/BlockLevel.h"
#include "processor/EditorScaleSetting.h"
#include "processor/InputGain.h"
#include "processor/OutputCeiling.h"
#include "processor/SessionParameters.h"

Processor::Processor()
    : editorScaleSteps (EditorScaleSetting::defaultSteps),
      session (SessionParameters::settingsOf (getPreset()), SessionParameters::accessTo (getPreset(), [this] {
          // Not a parameter, but the project changed: the host should offer to save it.
          updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
      }), getCurrentPreset())
{
}

Processor::~Processor() = default;

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

double Processor::getTailLengthSeconds() const
{
    const auto rate = preparedRate.load();
    const auto lookAhead = ceilingOn.load() && rate > 0.0 ? ceilingLatency.load() / rate : 0.0;
    return VocalProcessChain::tailSeconds (rate) + lookAhead;
}

std::optional<float> Processor::getOutputCeiling() const
{
    if (! ceilingOn.load())
        return std::nullopt;
    return ceilingLimiter.getCeilingDb();
}

void Processor::setOutputCeiling (std::optional<float> dBTP)
{
    applyOutputCeiling (dBTP, true);
}

void Processor::applyOutputCeiling (std::optional<float> dBTP, bool userChange)
{
    const auto before = getOutputCeiling();
    const auto ceiling = OutputCeiling::normalise (dBTP);
    if (ceiling.has_value())
        ceilingLimiter.setCeilingDb (*ceiling);
    ceilingOn.store (ceiling.has_value(), std::memory_order_release);

    publishLatency();
    if (userChange && before != ceiling)
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

float Processor::getCeilingGainReductionDb() const noexcept
{
    return ceilingOn.load() ? ceilingLimiter.getGainReductionDb() : 0.0f;
}

void Processor::publishLatency()
{
    std::lock_guard<std::mutex> lock (latencyLock);
    setLatencySamples (ceilingOn.load() ? ceilingLatency.load() : 0);
}

void Processor::runCeiling (FXContext& context, bool bypassedBlock)
{
    if (! ceilingOn.load (std::memory_order_acquire))
    {
        ceilingRunning = false;
        return;
    }
    // Switched on since the last block: what the look-ahead holds is stale.
    if (! ceilingRunning)
    {
        ceilingLimiter.reset();
        ceilingRunning = true;
    }
    if (bypassedBlock)
        ceilingLimiter.processDelayOnly (context);
    else
        ceilingLimiter.process (context);
}

void Processor::postChain (FXContext& context)
{
    runCeiling (context, false);
}

void Processor::stateLoaded (juce::XmlElement* root)
{
    // A foreign root leaves the ceiling alone, as it leaves the parameters.
    if (root != nullptr && root->hasTagName (getStateTagName()))
    {
        applyOutputCeiling (OutputCeiling::read (*root), false);
        setEditorScale (EditorScaleSetting::read (*root));
        ++editorScaleRestores;
        session.readState (*root);
    }
}

void Processor::writeStateElements (juce::XmlElement& root)
{
    session.writeState (root);
}

void Processor::writeStateAttributes (juce::XmlElement& root)
{
    OutputCeiling::write (root, getOutputCeiling());
    EditorScaleSetting::write (root, getEditorScale());
}

double Processor::getEditorScale() const noexcept
{
    return EditorScaleSetting::percentOf (editorScaleSteps.load());
}

void Processor::setEditorScale (double percent) noexcept
{
    editorScaleSteps.store (EditorScaleSetting::stepsFor (percent));
}

void Processor::postPrepare (bool)
{
    preparedRate = (double) sampleRate;

    // The ceiling survives a rebuild; its look-ahead follows the new rate.
    ceilingLimiter.sampleRate = sampleRate;
    ceilingLimiter.prepare ({ (double) sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels });
    ceilingRunning = false;
    ceilingLatency = ceilingLimiter.getLatencySamples();
    publishLatency();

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

void Processor::postBypass (FXContext& context)
{
    // The host compensates the reported latency also while the plug-in is bypassed.
    runCeiling (context, true);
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
