/*
 * Decodes the embedded demo vocal FLAC from memory with JUCE's basic formats into a two-channel
 * buffer whose right channel repeats the left.
 */
#include "DemoVocal.h"

#include <FeroluneData.h>
#include <juce_audio_formats/juce_audio_formats.h>

juce::AudioBuffer<float> demoVocalOnStereoTrack (double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto stream = std::make_unique<juce::MemoryInputStream> (FeroluneData::demo_vocal_flac, (size_t) FeroluneData::demo_vocal_flacSize, false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    // On a decode failure the buffer is empty and `rate` is left as the caller set it.
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> voice (2, (int) reader->lengthInSamples);
    // The flags read only the file's left channel into channel 0. Channel 1 is then filled by
    // copying channel 0.
    reader->read (&voice, 0, voice.getNumSamples(), 0, true, false);
    voice.copyFrom (1, 0, voice, 0, 0, voice.getNumSamples());
    return voice;
}
