// juce::dsp::Convolution with FFTW as its FFT: the peers of ConvolverBench.cpp
// in a JUCE build of their own (JUCE_DSP_USE_SHARED_FFTW=1, which opens
// libfftw3f at run time and silently falls back to JUCE's own FFT when it
// cannot). Every benchmark first checks that libfftw3f is really mapped into
// the process after the engine was built, and fails otherwise.
//   ferolune_bench_fftw --benchmark_repetitions=3
// Same signal, response, blocks and figure (process CPU time of all threads
// per second of stereo audio at 48 kHz, smallest repetition) as ConvolverBench.

#include "ConvolverBenchSupport.h"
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
using namespace ConvolverBenchSupport;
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

// Set once a benchmark has seen libfftw3f mapped with its engine running
// (JUCE may unload it again when the last engine goes).
bool fftwSeen = false;

using EngineTiming::results;

template <typename... Configuration>
void timeJuce (benchmark::State& state, const char* engine, Configuration... configuration)
{
    timeJuceConvolution (state, engine, [] () -> const char* {
        if (! fftwMapped())
            return "libfftw3f was not loaded: JUCE fell back to its own FFT";
        fftwSeen = true;
        return nullptr;
    }, configuration...);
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
