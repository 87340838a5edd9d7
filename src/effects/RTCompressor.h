#pragma once

#include "effects/CompressorsCommon.h"
#include "fx/FX.h"

// Feed-forward compressor with a soft knee, input and output gain and a choice
// of level detector. All channels are linked: one level, one gain for every
// channel. Parameters 0-6: threshold (dB), slope (1/ratio), attack (s),
// release (s), knee (dB), input gain (dB), output gain (dB).
class RTCompressor : public FX, public Compressors::Common
{
public:
    enum class DetectorMode
    {
        PerSample = 0, // |mean of the channels| of every sample, attack/release envelope
        Rms = 1,       // per block: mean over channels of each channel's RMS
        Peak = 2,      // per block: largest |x| over all channels
        MeanAbs = 3    // per block: mean |x| over all channels and samples
    };

    // The defaults are the vocal chain's construction values.
    explicit RTCompressor (float threshold = 0.0f, float slope = 0.2f, float attack = 0.003f, float release = 0.1f,
                           float knee = 0.2f, float inputGain = 0.0f, float outputGain = 0.0f,
                           DetectorMode mode = DetectorMode::Rms);

    using FX::set;

    // The envelope persists across prepare and reset.
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void reset() override {}

    // audio thread
    void process (const FXContext& context) override;
    void process (const FXContextNonReplacing& context) override;
    // audio thread: the level is measured on `sidechain`, the gain applied to the context.
    void processWithSidechain (const juce::dsp::AudioBlock<float>& sidechain, const FXContext& context) override;
    void processWithSidechain (const juce::dsp::AudioBlock<float>& sidechain, const FXContextNonReplacing& context) override;

    void setParameter (int index, float value) override { setCommonParameter (index, value); }
    float getParameter (int index) override { return getCommonParameter (index); }
    int getNumParameters() override { return numParameters; }

    DetectorMode getMode() const noexcept { return mode; }

    // The largest gain reduction the last processed block applied, in dB
    // (positive: the envelope, without the input and output gains); any thread.
    float getBlockReductionDb() const noexcept { return blockReductionDb.load(); }

    // Level in dB that a block detector measures on `block` (input gain not included).
    static float measureBlockLevelDb (DetectorMode mode, const juce::dsp::AudioBlock<const float>& block) noexcept;

private:
    void compress (const juce::dsp::AudioBlock<const float>& detector, const juce::dsp::AudioBlock<const float>& input,
                   const juce::dsp::AudioBlock<float>& output);
    // Each returns the largest reduction it applied.
    float compressPerSample (const juce::dsp::AudioBlock<const float>& detector,
                            const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output);
    float compressBlock (const juce::dsp::AudioBlock<const float>& detector, const juce::dsp::AudioBlock<const float>& input,
                        const juce::dsp::AudioBlock<float>& output);

    const DetectorMode mode;
    RelaxedAtomic<float> blockReductionDb { 0.0f };
};
