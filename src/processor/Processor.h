#pragma once

#include "chain/VocalProcessChain.h"
#include "processor/EditSession.h"
#include "processor/FXProcessor.h"
#include "processor/LoudnessStages.h"
#include "processor/OutputCeilingStage.h"
#include "processor/OutputMeter.h"

#include <optional>

// The plug-in's processor: the generic frame with the input gain, the two
// level meters and the optional output ceiling (OutputCeilingStage, after the
// chain) filled in.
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

    // The output ceiling in dBTP, or no value while it is off (the default).
    std::optional<float> getOutputCeiling() const;
    // Not on the audio thread. Clamps to [-12, 0] dBTP and rounds to 0.1 dB (NaN
    // switches it off); reports the look-ahead as latency while on, 0 while
    // off, and tells the host. While audio plays the switch crossfades.
    void setOutputCeiling (std::optional<float> dBTP);
    // The ceiling the next switch on turns to: the last one in effect (-1.0 at first); any thread.
    float getOutputCeilingSwitchBackDb() const noexcept;
    // Largest gain reduction of the ceiling's last block in dB (0 while off); any thread.
    float getCeilingGainReductionDb() const noexcept;

    // Loudness and true peak of the output as the host receives it (after the
    // ceiling; while bypassed, the input passed through), as of the last
    // block; any thread. See OutputLoudness for the floor value.
    OutputLoudness getOutputLoudness() const noexcept { return outputMeter.read(); }
    // Clears the integrated loudness and the true peak; any thread. The host's
    // transport starting from stopped does the same.
    void resetOutputMeter() noexcept { outputMeter.requestReset(); }

    // The largest gain reduction each dynamics stage applied in the last block,
    // in dB (positive, as the ceiling's; the stage's envelope without its
    // make-up), 0 while the stage or the plug-in is bypassed; any thread.
    struct GainReductions
    {
        float compressorDb = 0.0f; // POWER (stage 2)
        float deEsserDb = 0.0f;    // DE-ESSER: its high band, the only one that compresses (stage 6)
        float limiterDb = 0.0f;    // the final limiter (stage 13)
        float ceilingDb = 0.0f;    // the output ceiling, 0 while off
    };
    GainReductions getGainReductions() const noexcept;

    // MATCH: a gain after the chain that keeps the output as loud as the
    // plug-in's input (Output_Gain then trims on top). Off by default; kept in
    // the host state, not a parameter. Setters: not on the audio thread.
    bool isLoudnessMatchOn() const noexcept { return loudness.isMatchOn(); }
    void setLoudnessMatch (bool on);
    // RIDE: a gain before the chain that brings each phrase to a target
    // loudness, or no value while off (the default). Clamped to [-30, -10]
    // LUFS, 0.1 steps; NaN switches it off.
    std::optional<float> getRideTarget() const noexcept { return loudness.getRideTarget(); }
    void setRideTarget (std::optional<float> lufs);
    // The target the next switch on turns to: the last one in effect (-18.0 at first).
    float getRideSwitchBackLufs() const noexcept { return loudness.getRideSwitchBackLufs(); }
    // The two gains in dB at the end of the last block, 0 while off; any thread.
    float getMatchGainDb() const noexcept { return loudness.getMatchGainDb(); }
    float getRideGainDb() const noexcept { return loudness.getRideGainDb(); }

    // The editor window's size in percent of 900 x 540, on the 5:3 step grid
    // (100 % at first); kept in the host state, not a parameter. Any thread.
    double getEditorScale() const noexcept;
    // The editor tells its size here (clamped to 75 to 200 %, NaN gives 100 %).
    void setEditorScale (double percent) noexcept;
    // Grows with every host state restored, so an open editor can take up the size it carries.
    int getEditorScaleRestores() const noexcept { return editorScaleRestores.load(); }
    // A/B slots, undo history and the modified marker's reference; message thread.
    EditSession& getSession() noexcept { return session; }

protected:
    void postPrepare (bool rebuilt) override;
    void preProcess (FXContext& context) override;
    void preChain (FXContext& context) override;
    void postProcess (FXContext& context) override;
    void preBypass (FXContext& context) override;
    void postBypass (FXContext& context) override;
    void processBypassedDouble (juce::AudioBuffer<double>& buffer) override;
    void processUnavailableDouble (juce::AudioBuffer<double>& buffer, bool bypassedBlock) override;
    void processUnavailable (FXContext& context, bool bypassedBlock) override;
    void postChain (FXContext& context) override;
    void stateLoaded (juce::XmlElement* root) override;
    void writeStateAttributes (juce::XmlElement& root) override;
    void writeStateElements (juce::XmlElement& root) override;

private:
    // audio thread: meters the block the host receives.
    void meterOutput (const juce::dsp::AudioBlock<const float>& block) noexcept;
    void followTransport() noexcept;

    RelaxedAtomic<float> inputLevel { 0.0f };
    RelaxedAtomic<float> outputLevel { 0.0f };
    RelaxedAtomic<float> inputGain { 1.0f };
    // Sample rate of the last preparation (0 before), for the tail length.
    RelaxedAtomic<double> preparedRate { 0.0 };

    // MATCH and RIDE: switches, target and gain stages.
    LoudnessStages loudness;
    // The output ceiling's limiter, switch, switch-back value, latency and crossfade.
    OutputCeilingStage ceiling { *this };

    OutputMeter outputMeter;
    RelaxedAtomic<float> compressorReductionDb { 0.0f };
    RelaxedAtomic<float> deEsserReductionDb { 0.0f };
    RelaxedAtomic<float> limiterReductionDb { 0.0f };
    // The host's transport as last seen on the audio thread.
    enum class Transport
    {
        unknown,
        stopped,
        playing
    };
    Transport transport = Transport::unknown;

    // The editor's size in 5 x 3 px steps (see EditorScaleSetting).
    std::atomic<int> editorScaleSteps;
    std::atomic<int> editorScaleRestores { 0 };
    EditSession session;
};
