/*
 * Opens a new WAV file for writing. The writer takes ownership of the file stream, and null is
 * returned when deleting, opening or creating the writer fails.
 */
#include "WavStreams.h"

std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int channels, int bits)
{
    if (file.exists() && ! file.deleteFile())
        return nullptr;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return nullptr;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned) channels, bits, {}, 0));
    // Ownership passes only on success. On failure the unique_ptr still deletes the stream.
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}
