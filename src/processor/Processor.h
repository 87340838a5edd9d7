#pragma once

#include "chain/VocalProcessChain.h"
#include "processor/FXProcessor.h"

// The plug-in's processor: the generic frame with the input gain and the two
// level meters filled in.
class Processor final : public FXProcessor<VocalProcessChain, FerolunePresetType>
{
public:
    Processor();
    ~Processor() override;

    juce::AudioProcessorEditor* createEditor() override;
    // The reverb and the echoes ring on after the input stops.
    double getTailLengthSeconds() const override;

    // Meter levels of the last block (mean channel RMS); any thread may read.
    float getInputLevel() const noexcept { return inputLevel; }
    float getOutputLevel() const noexcept { return outputLevel; }
    // Linear input gain from the Input_Gain parameter.
    float getInputGain() const noexcept { return inputGain; }

protected:
    void postPrepare (bool rebuilt) override;
    void preProcess (FXContext& context) override;
    void postProcess (FXContext& context) override;
    void preBypass (FXContext& context) override;
    void postBypass (FXContext& context) override;
    void processBypassedDouble (juce::AudioBuffer<double>& buffer) override;
    void processUnavailableDouble (juce::AudioBuffer<double>& buffer, bool bypassedBlock) override;
    void processUnavailable (FXContext& context, bool bypassedBlock) override;

private:
    RelaxedAtomic<float> inputLevel { 0.0f };
    RelaxedAtomic<float> outputLevel { 0.0f };
    RelaxedAtomic<float> inputGain { 1.0f };
    // Sample rate of the last preparation (0 before), for the tail length.
    RelaxedAtomic<double> preparedRate { 0.0 };
};
