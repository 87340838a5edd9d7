/*
 * Fills in the generic processor frame's hooks. The input gain and level meters sit around the
 * chain, RIDE and MATCH on either side of it, and then come the output ceiling, the dynamics
 * stages' gain reductions and the output meter on the block the host receives. Bypassed blocks
 * still pass the ceiling, which then only delays, and are metered as output. The settings that are
 * not parameters go into and come back from the host state's root, and a user's change of one
 * tells the host the project changed.
 */
#include "processor/Processor.h"

#include "editor/Editor.h"
#include "processor/BlockLevel.h"
#include "processor/EditorScaleSetting.h"
#include "processor/InputGain.h"
#include "processor/LoudnessSettings.h"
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
    // The ceiling adds its latency in seconds; for example, 96 samples of look-ahead at 48000 Hz
    // add 0.002 s.
    return VocalProcessChain::tailSeconds (preparedRate.load()) + ceiling.getTailSeconds();
}

std::optional<float> Processor::getOutputCeiling() const
{
    return ceiling.getCeiling();
}

void Processor::setOutputCeiling (std::optional<float> dBTP)
{
    // Not a parameter, but the project changed: the host should offer to save it.
    if (ceiling.setCeiling (dBTP))
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

float Processor::getOutputCeilingSwitchBackDb() const noexcept
{
    return ceiling.getSwitchBackDb();
}

float Processor::getCeilingGainReductionDb() const noexcept
{
    return ceiling.getGainReductionDb();
}

Processor::GainReductions Processor::getGainReductions() const noexcept
{
    return { compressorReductionDb, deEsserReductionDb, limiterReductionDb, ceiling.getGainReductionDb() };
}

void Processor::followTransport() noexcept
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;
    const auto position = head->getPosition();
    if (! position.hasValue())
        return;
    // Without a play head or a position, the transport stays as last seen and no reset follows.
    const auto now = position->getIsPlaying() ? Transport::playing : Transport::stopped;
    // A take starts: the programme measured from here is the one to deliver.
    if (now == Transport::playing && transport == Transport::stopped)
        outputMeter.requestReset();
    transport = now;
}

void Processor::meterOutput (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    followTransport();
    outputMeter.process (block);
}

void Processor::setLoudnessMatch (bool on)
{
    if (loudness.setMatch (on))
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void Processor::setRideTarget (std::optional<float> lufs)
{
    if (loudness.setRideTarget (lufs))
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void Processor::preChain (FXContext& context)
{
    // RIDE works in dB; a linear gain of 0.5 gives about -6.02 dB.
    loudness.enterChain (context, juce::Decibels::gainToDecibels (inputGain.load()));
}

void Processor::postChain (FXContext& context)
{
    // Output_Gain is passed in dB so MATCH can take it out of its measurement of the chain's
    // output.
    loudness.leaveChain (context, std::get<outputGainIndex> (preset->getValues())->getPlainValue());
    ceiling.process (context, false);

    auto& stages = *chain;
    // A bypassed stage reports 0 rather than the reduction left from its last active block.
    compressorReductionDb = stages.compressor().bypassed ? 0.0f : stages.compressor().getBlockReductionDb();
    deEsserReductionDb = stages.deEsser().bypassed ? 0.0f : stages.deEsser().getCompressor (1).getBlockReductionDb();
    limiterReductionDb = stages.limiter().bypassed ? 0.0f : stages.limiter().getBlockReductionDb();
    meterOutput (context.getOutputBlock());
}

void Processor::stateLoaded (juce::XmlElement* root)
{
    // A foreign root leaves the ceiling alone, as it leaves the parameters.
    if (root != nullptr && root->hasTagName (getStateTagName()))
    {
        // Restoring goes through restoreCeiling, so the next block starts in the new mode without
        // a fade. None of these restores tells the host the project changed.
        ceiling.restoreCeiling (OutputCeiling::read (*root));
        loudness.setMatch (LoudnessSettings::readMatch (*root));
        loudness.setRideTarget (LoudnessSettings::readRide (*root));
        setEditorScale (EditorScaleSetting::read (*root));
        // Counted after the scale is stored; both are sequentially consistent atomics, so a reader
        // that sees the new count also sees the new size.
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
    // Writes nothing while the ceiling is off.
    OutputCeiling::write (root, ceiling.getCeiling());
    LoudnessSettings::write (root, loudness.isMatchOn(), loudness.getRideTarget());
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
    // Stored first, because the tail length reads it.
    preparedRate = (double) sampleRate;

    // The ceiling survives a rebuild; its look-ahead follows the new rate.
    ceiling.prepare ((double) sampleRate, blockSize, numChannels);
    loudness.prepare ((double) sampleRate, blockSize, numChannels);
    outputMeter.prepare ((double) sampleRate, numChannels, blockSize);

    auto& inputGainParameter = chain->getParameterSet()->get<inputGainIndex>();
    inputGainParameter.setCallback ([this] (float decibels) {
        // Converts dB to linear: 0 dB gives 1, and -6 dB gives about 0.501.
        inputGain = std::pow (10.0f, decibels / 20.0f);
    });

    // The value the host or a restored state set before is in effect from now on.
    std::get<inputGainIndex> (preset->getValues())->pushValue();
}

void Processor::preProcess (FXContext& context)
{
    auto& block = context.getOutputBlock();
    // The level is measured after the gain, so the input meter shows what enters the chain.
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
    ceiling.process (context, true);
    outputLevel = 0.0f;

    compressorReductionDb = 0.0f;
    deEsserReductionDb = 0.0f;
    limiterReductionDb = 0.0f;
    // What the host receives now is the input: it is metered as well.
    meterOutput (context.getOutputBlock());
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
                // A product that is not finite becomes 0, so an infinity or NaN never reaches the
                // host.
                x[i] = std::isfinite (y) ? y : 0.0;
            }
        }
    }

    const auto level = blockLevel (buffer);
    inputLevel = level;
    // Only the input gain touched the block, so the output level equals the input level unless the
    // block was bypassed.
    outputLevel = bypassedBlock ? 0.0f : level;
}

void Processor::processUnavailable (FXContext& context, bool bypassedBlock)
{
    const auto level = blockLevel (context.getOutputBlock());
    inputLevel = level;
    outputLevel = bypassedBlock ? 0.0f : level;
}
