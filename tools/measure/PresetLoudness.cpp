#include "PresetLoudness.h"

#include "Loudness.h"
#include "MeasuredProcessor.h"

#include <FeroluneData.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
juce::AudioBuffer<float> demoVocalOnStereoTrack (double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto stream = std::make_unique<juce::MemoryInputStream> (FeroluneData::demo_vocal_flac, (size_t) FeroluneData::demo_vocal_flacSize, false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> voice (2, (int) reader->lengthInSamples);
    reader->read (&voice, 0, voice.getNumSamples(), 0, true, false);
    voice.copyFrom (1, 0, voice, 0, 0, voice.getNumSamples());
    return voice;
}

LoudnessFigures measureThrough (MeasuredProcessor& measured, const juce::AudioBuffer<float>& voice)
{
    const auto tail = (int) std::ceil (measured.processor().getTailLengthSeconds() * measured.rate());
    juce::AudioBuffer<float> audio (2, voice.getNumSamples() + tail);
    audio.clear();
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, voice, ch, 0, voice.getNumSamples());
    measured.process (audio);

    LoudnessMeter meter (2, measured.rate(), false);
    meter.add (audio, audio.getNumSamples());
    return meter.figures();
}
} // namespace

std::vector<PresetLevels> measurePresetLevels (const juce::StringArray& presets)
{
    double rate = MeasuredProcessor::defaultRate;
    const auto voice = demoVocalOnStereoTrack (rate);

    std::vector<PresetLevels> levels;
    for (const auto& name : presets)
    {
        PresetLevels record { name, {}, {}, {}, {}, {} };
        MeasuredProcessor plain ({}, rate);
        if (voice.getNumSamples() > 0 && plain.loadFactoryPreset (name))
        {
            const auto figures = measureThrough (plain, voice);
            record.integratedLufs = figures.integratedLufs;
            record.truePeakDbtp = figures.truePeakDbtp;

            MeasuredProcessor ceiled ({}, rate);
            ceiled.loadFactoryPreset (name);
            ceiled.processor().setOutputCeiling (presetCeilingDbtp);
            const auto limited = measureThrough (ceiled, voice);
            record.ceilingDbtp = presetCeilingDbtp;
            record.integratedLufsWithCeiling = limited.integratedLufs;
            record.truePeakDbtpWithCeiling = limited.truePeakDbtp;
        }
        levels.push_back (record);
    }
    return levels;
}
