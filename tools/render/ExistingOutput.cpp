#include "ExistingOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>

bool isCompleteOutput (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return false;
    // The smallest header before the samples: RIFF (12 bytes), a "fmt " chunk
    // (8 + 16) and the "data" chunk's own 8 bytes.
    constexpr juce::int64 minimumHeader = 12 + 8 + 16 + 8;
    const auto dataBytes = reader->lengthInSamples * (juce::int64) reader->numChannels * (juce::int64) (reader->bitsPerSample / 8);
    return file.getSize() >= minimumHeader + dataBytes;
}
