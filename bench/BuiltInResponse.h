#pragma once

// The plug-in's built-in impulse response, decoded once, for the convolver
// benchmarks (each executable builds it against its own JUCE).

#include <FeroluneData.h>
#include <juce_audio_formats/juce_audio_formats.h>

inline const juce::AudioBuffer<float>& builtInResponse()
{
    static const auto decoded = []
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (
            new juce::MemoryInputStream (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize, false), true));
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }();
    return decoded;
}
