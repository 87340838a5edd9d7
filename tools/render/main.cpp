#include "processor/Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
// Three seconds of a sung-vowel-like test tone: a 220 Hz harmonic series with
// a formant-shaped spectrum and gentle vibrato, fading in and out.
juce::AudioBuffer<float> makeTestSignal (double sampleRate)
{
    const auto length = (int) (3.0 * sampleRate);
    juce::AudioBuffer<float> buffer (2, length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        const auto f0 = 220.0 * (1.0 + 0.01 * std::sin (juce::MathConstants<double>::twoPi * 5.5 * t));
        phase += juce::MathConstants<double>::twoPi * f0 / sampleRate;
        double sample = 0.0;
        for (int h = 1; h <= 20; ++h)
        {
            const auto f = h * 220.0;
            const auto formant = std::exp (-std::pow ((f - 700.0) / 300.0, 2.0)) + 0.5 * std::exp (-std::pow ((f - 1200.0) / 400.0, 2.0));
            sample += (0.2 / h + formant) * std::sin (h * phase);
        }
        const auto envelope = juce::jmin (1.0, t / 0.2, (3.0 - t) / 0.3);
        buffer.setSample (0, i, (float) (0.25 * envelope * sample));
        buffer.setSample (1, i, (float) (0.25 * envelope * sample));
    }
    return buffer;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::TemporaryFile temporary (file);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned) buffer.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile ("ferolune-demo.wav");
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == "-o" && i + 1 < argc)
            output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    auto audio = makeTestSignal (sampleRate);

    Processor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, length);
        processor.processBlock (block, midi);
    }

    if (! writeWav (output, audio, sampleRate))
    {
        std::cerr << "ferolune-render: cannot write " << output.getFullPathName() << std::endl;
        return 1;
    }
    std::cout << output.getFullPathName() << std::endl;
    return 0;
}
