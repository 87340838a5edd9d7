/*
 * Writes and reads the audio files that the renderer's tests use. Each writer except writeFloat
 * goes through write, which fills a buffer from a function of channel and sample index, removes
 * any old file and encodes by extension. read and allFiles let a test inspect what a render left
 * behind.
 */
#include "RenderTestFiles.h"

#include <FeroluneData.h>

namespace RenderTestFiles
{
void write (const juce::File& file, int channels, double rate, double seconds, const std::function<float (int, int)>& sample)
{
    // std::lround rather than truncation, so a rate times seconds that lands a hair below a whole
    // number still gives that many samples.
    juce::AudioBuffer<float> audio (channels, (int) std::lround (rate * seconds));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, sample (ch, i));

    file.getParentDirectory().createDirectory();
    file.deleteFile(); // a file stream appends to an existing file
    std::unique_ptr<juce::AudioFormat> format;
    // Only a .flac extension picks FLAC; any other name, .wav or not, is written as WAV.
    if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

void writeTone (const juce::File& file, int channels, double rate, double seconds)
{
    // The 330 Hz partial starts ch radians later on each channel, so stereo channels differ; the
    // sum never exceeds 0.3.
    write (file, channels, rate, seconds, [rate] (int ch, int i) {
        const auto t = i / rate;
        return (float) (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t + ch)
                         + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 2100.0 * t));
    });
}

void writeSpeechLike (const juce::File& file, int channels, double rate, double seconds)
{
    // A fixed seed makes the hiss, and so the whole file, the same on every run.
    juce::Random random (1770);
    std::vector<float> mono ((size_t) std::lround (rate * seconds));
    for (size_t i = 0; i < mono.size(); ++i)
    {
        const auto t = (double) i / rate;
        // Syllables of 0.25 s, every fourth one a pause; a 120 Hz buzz with a few harmonics plus some hiss.
        const auto syllable = (int) (t / 0.25);
        // A sin-squared envelope rises from zero and falls back to zero over each 0.25 s syllable;
        // syllables 3, 7, 11 and so on are silent, so t = 0.8 s falls in a pause.
        const auto envelope = syllable % 4 == 3 ? 0.0 : std::pow (std::sin (juce::MathConstants<double>::pi * std::fmod (t, 0.25) / 0.25), 2.0);
        double voiced = 0.0;
        // Eight harmonics at 1/h amplitude over a fundamental of 120, 126 or 132 Hz, cycling with
        // the syllable number.
        for (int h = 1; h <= 8; ++h)
            voiced += std::sin (2.0 * juce::MathConstants<double>::pi * 120.0 * (1.0 + 0.05 * (syllable % 3)) * h * t) / h;
        // Every fifth syllable, from the second on, gets ten times the hiss; a random value is
        // drawn for every sample, pauses included.
        const auto hiss = (syllable % 5 == 1 ? 0.3 : 0.03) * (random.nextDouble() * 2.0 - 1.0);
        mono[i] = (float) (0.15 * envelope * (voiced + hiss));
    }
    write (file, channels, rate, seconds, [&mono] (int, int i) { return mono[(size_t) i]; });
}

void writeSpokenVoice (const juce::File& file, double peakDbfs)
{
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::MemoryInputStream (FeroluneData::demo_vocal_flac, (size_t) FeroluneData::demo_vocal_flacSize, false), true));
    juce::AudioBuffer<float> voice (1, (int) reader->lengthInSamples);
    reader->read (&voice, 0, voice.getNumSamples(), 0, true, false);
    // Linear target over the measured absolute peak: for peakDbfs = -6 the loudest sample becomes
    // about 0.501.
    const auto scale = (float) (std::pow (10.0, peakDbfs / 20.0) / voice.getMagnitude (0, voice.getNumSamples()));
    // Passing samples over rate as the length lets write's rounding give back the voice's own
    // sample count.
    write (file, 1, reader->sampleRate, voice.getNumSamples() / reader->sampleRate,
           [&voice, scale] (int, int i) { return scale * voice.getSample (0, i); });
}

void writeFloat (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) audio.getNumChannels(), 32, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> read (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

juce::StringArray allFiles (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        names.add (entry.getFile().getRelativePathFrom (folder));
    names.sort (false);
    return names;
}
} // namespace RenderTestFiles
