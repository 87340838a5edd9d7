#pragma once

#include <FeroluneData.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The built-in demo vocal (espeak-ng speech, mono, 44.1 kHz, about 7.4 s),
// decoded from the plug-in's assets.
namespace DemoVocal
{
constexpr double sampleRate = 44100.0;

inline juce::AudioBuffer<float> read()
{
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (
        new juce::MemoryInputStream (FeroluneData::demo_vocal_flac, (size_t) FeroluneData::demo_vocal_flacSize, false), true));
    juce::AudioBuffer<float> voice (1, (int) reader->lengthInSamples);
    reader->read (&voice, 0, voice.getNumSamples(), 0, true, false);
    return voice;
}
} // namespace DemoVocal
