#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

// Test files for the renderer's tests, written and read with JUCE's codecs.
namespace RenderTestFiles
{
// A folder that is removed with everything in it, hidden files included.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
    juce::File folder = juce::File::createTempFile ("render");
};

// Writes `channels` x `seconds` of sample(channel, index) as 24-bit WAV (or FLAC by extension).
void write (const juce::File& file, int channels, double rate, double seconds, const std::function<float (int, int)>& sample);

// A quiet two-tone test signal.
void writeTone (const juce::File& file, int channels, double rate = 44100.0, double seconds = 0.2);

// Something like speech: a voiced buzz and noise bursts at syllable rate, with pauses.
void writeSpeechLike (const juce::File& file, int channels, double rate, double seconds);

// Spoken words: the built-in demo vocal (espeak-ng speech, mono 44.1 kHz,
// 7.4 s), scaled to a sample peak of `peakDbfs`.
void writeSpokenVoice (const juce::File& file, double peakDbfs);

// Writes `audio` as a 32-bit float WAV, which keeps any sample value, NaN and infinity included.
void writeFloat (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate);

// The whole file, channels x samples; empty when it cannot be read.
juce::AudioBuffer<float> read (const juce::File& file);

// Every file below `folder`, hidden ones (temporary files) included, as relative paths.
juce::StringArray allFiles (const juce::File& folder);
} // namespace RenderTestFiles
