#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

// What any effect of this family answers to the host: name, one program,
// no MIDI, mono or stereo with as many inputs as outputs.
class BasicFXProcessor : public juce::AudioProcessor
{
public:
    explicit BasicFXProcessor (const BusesProperties& buses);

    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // True when the parameter record exists; the editor asks before binding.
    virtual bool hasPreset() = 0;
    // Called by a closing editor: nothing may call into its controls afterwards.
    virtual void clearUiCallbacks();

    // The root tag of the saved state: the name made into a valid XML Name. Any thread.
    juce::String getStateTagName() const;

    // The XML 1.0 Name rules used for the state tag.
    static bool isXmlNameStartChar (juce::juce_wchar c) noexcept;
    static bool isXmlNameChar (juce::juce_wchar c) noexcept;
    static juce::String makeXmlName (const juce::String& text);

private:
    mutable std::once_flag stateTagNameOnce;
    mutable juce::String stateTagName;
};
