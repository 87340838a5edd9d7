// juce::dsp::Convolution with FFTW as its FFT: the peers of ConvolverBench.cpp
// in a JUCE build of their own (JUCE_DSP_USE_SHARED_FFTW=1, which opens
// libfftw3f at run time and silently falls back to JUCE's own FFT when it
// cannot). Every benchmark first checks that libfftw3f is really mapped into
// the process after the engine was built, and fails otherwise.
//   ferolune_bench_fftw --benchmark_repetitions=3
// Same signal, response, blocks and figure (process CPU time of all threads
// per second of stereo audio at 48 kHz, smallest repetition) as ConvolverBench.

#include "BuiltInResponse.h"
#include "EngineTiming.h"

#include <FeroluneData.h>
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int channels = 2;
constexpr double secondsPerIteration = 1.0;
using EngineTiming::blockSizes;
using EngineTiming::blockSizeArguments;

// True when the dynamic loader has libfftw3f in this process.
bool fftwMapped()
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        if (line.find ("libfftw3f") != std::string::npos)
            return true;
    return false;
}

const juce::AudioBuffer<float>& response() { return builtInResponse(); }

// Set once a benchmark has seen libfftw3f mapped with its engine running
// (JUCE may unload it again when the last engine goes).
bool fftwSeen = false;

using EngineTiming::results;

template <typename... Configuration>
void timeJuce (benchmark::State& state, const char* engine, Configuration... configuration)
{
    const auto blockSize = (int) state.range (0);
    juce::AudioBuffer<float> source (channels, (int) sampleRate), block (channels, blockSize);
    std::mt19937 rng (42);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, uniform (rng));
    int position = 0;

    juce::dsp::Convolution convolution { configuration... };
    convolution.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (response());
    convolution.loadImpulseResponse (std::move (copy), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    juce::dsp::AudioBlock<float> audio (block);
    juce::dsp::ProcessContextReplacing<float> context (audio);
    const auto run = [&]
    {
        if (position + blockSize > source.getNumSamples())
            position = 0;
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);
        position += blockSize;
        convolution.process (context);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    };

    // The response is prepared on a background thread; time only the settled engine.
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
    if (! fftwMapped())
    {
        state.SkipWithError ("libfftw3f was not loaded: JUCE fell back to its own FFT");
        return;
    }
    fftwSeen = true;
    for (int i = 0; i < (int) sampleRate / blockSize; ++i)
        run();

    EngineTiming::timeEngine (state, engine, blockSize, sampleRate, secondsPerIteration, run);
}

void FftwJuceUniform (benchmark::State& state) { timeJuce (state, "JuceUniform"); }
void FftwJuceNonUniform256 (benchmark::State& state) { timeJuce (state, "JuceNonUniform256", juce::dsp::Convolution::NonUniform { 256 }); }
void FftwJuceNonUniform1024 (benchmark::State& state) { timeJuce (state, "JuceNonUniform1024", juce::dsp::Convolution::NonUniform { 1024 }); }

void FftwSummary (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (results().size());
    std::printf ("\nJUCE with FFTW (libfftw3f seen loaded while the engines ran: %s), CPU seconds per second of stereo audio\n", fftwSeen ? "yes" : "no");
    std::printf ("| block | JUCE uniform | JUCE non-uniform {256} | JUCE non-uniform {1024} |\n|---:|---:|---:|---:|\n");
    for (auto blockSize : blockSizes)
    {
        std::printf ("| %d |", blockSize);
        for (const char* engine : { "JuceUniform", "JuceNonUniform256", "JuceNonUniform1024" })
            std::printf (" %.4f |", results()[engine].count (blockSize) ? results()[engine][blockSize] : 0.0);
        std::printf ("\n");
    }
    std::fflush (stdout);
}

} // namespace

BENCHMARK (FftwJuceUniform)->Apply (blockSizeArguments);
BENCHMARK (FftwJuceNonUniform256)->Apply (blockSizeArguments);
BENCHMARK (FftwJuceNonUniform1024)->Apply (blockSizeArguments);
BENCHMARK (FftwSummary)->Iterations (1);

BENCHMARK_MAIN();
