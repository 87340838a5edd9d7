#pragma once

// What the convolver benchmarks share: the built-in response, the test
// signal and the timing of juce::dsp::Convolution. ConvolverBench and the
// FFTW build's JuceFftwBench each compile it against their own JUCE.

#include "EngineTiming.h"

#include <FeroluneData.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <random>
#include <thread>

namespace ConvolverBenchSupport
{
constexpr double sampleRate = 48000.0;
constexpr int channels = 2;
// Audio timed per benchmark iteration.
constexpr double secondsPerIteration = 1.0;

// The plug-in's built-in impulse response, decoded once.
inline const juce::AudioBuffer<float>& response()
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

// A second of seeded noise per channel, fed to every engine in blocks.
struct Signal
{
    explicit Signal (int blockSize)
        : source (channels, (int) sampleRate), block (channels, blockSize)
    {
        std::mt19937 rng (42);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (c, i, uniform (rng));
    }

    // Fills the block with the next stretch of the source.
    void next()
    {
        const auto length = block.getNumSamples();
        if (position + length > source.getNumSamples())
            position = 0;
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, source, c, position, length);
        position += length;
    }

    juce::AudioBuffer<float> source, block;
    int position = 0;
};

// Times juce::dsp::Convolution built with `configuration` once its response
// has loaded and settled. `settled()` runs then and may return an error text
// to skip the benchmark with (null to go on).
template <typename Settled, typename... Configuration>
void timeJuceConvolution (benchmark::State& state, const char* engine, Settled&& settled, Configuration... configuration)
{
    const auto blockSize = (int) state.range (0);
    Signal signal (blockSize);
    juce::dsp::Convolution convolution { configuration... };
    convolution.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });

    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (response());
    convolution.loadImpulseResponse (std::move (copy), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    juce::dsp::AudioBlock<float> block (signal.block);
    juce::dsp::ProcessContextReplacing<float> context (block);
    const auto run = [&]
    {
        signal.next();
        convolution.process (context);
        benchmark::DoNotOptimize (signal.block.getReadPointer (0));
    };

    // The response is prepared on a background thread and picked up by
    // process(); then the old and new engines cross-fade for a while. Time
    // only the settled engine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (convolution.getCurrentIRSize() != response().getNumSamples() && std::chrono::steady_clock::now() < deadline)
    {
        run();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    if (convolution.getCurrentIRSize() != response().getNumSamples())
    {
        state.SkipWithError ("the impulse response never finished loading");
        return;
    }
    if (const char* error = settled())
    {
        state.SkipWithError (error);
        return;
    }
    for (int i = 0; i < (int) sampleRate / blockSize; ++i)
        run();

    EngineTiming::timeEngine (state, engine, blockSize, sampleRate, secondsPerIteration, run);
}
} // namespace ConvolverBenchSupport
