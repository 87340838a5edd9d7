// Convolution reverb engines side by side: the same 66002-frame stereo
// impulse response at 48 kHz, host blocks of 32 to 1024 samples.
//
//   Ferolune          RTSingleReverb<true> (non-uniform partitions, work spread over blocks)
//   Uniform           the previous reverb engine: one FFTConvolver per channel,
//                     uniform partitions of the host block (at least 64)
//   JuceUniform       juce::dsp::Convolution, default zero-latency engine
//   JuceNonUniform256, JuceNonUniform1024
//                     juce::dsp::Convolution, NonUniform { 256 } and { 1024 } head
//   Zita              zita-convolver (non-uniform, helper threads counted; its
//                     partitions start at 64 samples, so it sits out block 32)
//   MacFloor          only the spectrum multiply-accumulate over all partitions
//                     of a uniform partition at the host block
//
// Every figure is process CPU time (all threads) per second of stereo audio,
// the counter `cpu_per_audio_s`, the smallest over the repetitions. The
// summary prints the table with the ratios to the best peer; run them together:
//   ferolune_bench --benchmark_filter=Convolver --benchmark_repetitions=3
// The JUCE engines with FFTW as their FFT run in a benchmark of their own,
// ferolune_bench_fftw (its own JUCE build).
//
// ConvolverFlatness times each host block of the reverb stage alone (thread
// CPU time) and reports how even the blocks are within the longest
// partition's period.

#include "convolution/ComplexMultiplyAccumulate.h"
#include "convolution/RTSingleReverb.h"
#include "convolution/PartitionBins.h"
#include "convolution/BinBuffer.h"

#include "ConvolverBenchSupport.h"
#include "EngineTiming.h"

#include <FeroluneData.h>
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <zita-convolver.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <sched.h>
#include <string>
#include <thread>

namespace
{
using namespace ConvolverBenchSupport;
using EngineTiming::blockSizes;
using EngineTiming::blockSizeArguments;

using EngineTiming::results;

// Times `processBlock` over secondsPerIteration of audio per iteration.
template <typename ProcessBlock>
void timeEngine (benchmark::State& state, const char* engine, int blockSize, ProcessBlock&& processBlock)
{
    EngineTiming::timeEngine (state, engine, blockSize, sampleRate, secondsPerIteration, processBlock);
}

void ConvolverFerolune (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Signal signal (blockSize);
    RTSingleReverb<true> reverb;
    reverb.sampleRate = (float) sampleRate;
    reverb.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });
    reverb.loadResponse (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize);

    juce::dsp::AudioBlock<float> block (signal.block);
    FXContext context (block, nullptr);
    timeEngine (state, "Ferolune", blockSize, [&]
    {
        signal.next();
        reverb.process (context);
        benchmark::DoNotOptimize (signal.block.getReadPointer (0));
    });
}

void ConvolverUniform (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Signal signal (blockSize);
    fftconvolver::FFTConvolver convolvers[channels];
    for (int c = 0; c < channels; ++c)
        convolvers[c].setResponse ((std::size_t) std::max (64, blockSize), response().getReadPointer (c), (std::size_t) response().getNumSamples());

    timeEngine (state, "Uniform", blockSize, [&]
    {
        signal.next();
        for (int c = 0; c < channels; ++c)
            convolvers[c].process (signal.block.getReadPointer (c), signal.block.getWritePointer (c), (std::size_t) blockSize);
        benchmark::DoNotOptimize (signal.block.getReadPointer (0));
    });
}

template <typename... Configuration>
void timeJuce (benchmark::State& state, const char* engine, Configuration... configuration)
{
    timeJuceConvolution (state, engine, [] () -> const char* { return nullptr; }, configuration...);
}

void ConvolverJuceUniform (benchmark::State& state)
{
    timeJuce (state, "JuceUniform");
}

void ConvolverJuceNonUniform256 (benchmark::State& state)
{
    timeJuce (state, "JuceNonUniform256", juce::dsp::Convolution::NonUniform { 256 });
}

void ConvolverJuceNonUniform1024 (benchmark::State& state)
{
    timeJuce (state, "JuceNonUniform1024", juce::dsp::Convolution::NonUniform { 1024 });
}

void ConvolverZita (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto length = response().getNumSamples();
    if (blockSize < (int) Convproc::MINPART)
    {
        state.SkipWithError ("zita-convolver adds latency below its smallest partition");
        return;
    }
    Signal signal (blockSize);

    Convproc convolver;
    // Two of the four input-output paths are used (no cross-feed): density 0.5.
    if (convolver.configure (channels, channels, (uint32_t) length, (uint32_t) blockSize,
                             (uint32_t) std::max (blockSize, (int) Convproc::MINPART), Convproc::MAXPART, 0.5f) != 0)
    {
        state.SkipWithError ("zita-convolver configuration failed");
        return;
    }
    for (int c = 0; c < channels; ++c)
        convolver.impdata_create ((uint32_t) c, (uint32_t) c, 1, const_cast<float*> (response().getReadPointer (c)), 0, length);
    convolver.start_process (0, SCHED_OTHER);

    const auto run = [&]
    {
        signal.next();
        for (int c = 0; c < channels; ++c)
            std::copy_n (signal.block.getReadPointer (c), blockSize, convolver.inpdata ((uint32_t) c));
        // Synchronous: wait for the helper threads' share of this block, so
        // all of the work is done (and counted) as the audio runs.
        convolver.process (true);
        for (int c = 0; c < channels; ++c)
            std::copy_n (convolver.outdata ((uint32_t) c), blockSize, signal.block.getWritePointer (c));
        benchmark::DoNotOptimize (signal.block.getReadPointer (0));
    };

    timeEngine (state, "Zita", blockSize, run);
    convolver.stop_process();
    while (! convolver.check_stop())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    convolver.cleanup();
}

void ConvolverMacFloor (benchmark::State& state)
{
    using namespace fftconvolver;
    const auto blockSize = (std::size_t) state.range (0);
    const auto partitions = ((std::size_t) response().getNumSamples() + blockSize - 1) / blockSize;
    const auto bins = blockSize + 1;

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    PartitionBins responseSpectra[channels], inputSpectra[channels];
    SpectrumBuffer sums[channels];
    for (int c = 0; c < channels; ++c)
    {
        responseSpectra[c].resize (partitions, bins);
        inputSpectra[c].resize (partitions, bins);
        sums[c].resize (bins);
        for (std::size_t p = 0; p < partitions; ++p)
            for (std::size_t k = 0; k < bins; ++k)
            {
                responseSpectra[c].re (p)[k] = uniform (rng);
                responseSpectra[c].im (p)[k] = uniform (rng);
                inputSpectra[c].re (p)[k] = uniform (rng);
                inputSpectra[c].im (p)[k] = uniform (rng);
            }
    }

    std::size_t newest = 0;
    timeEngine (state, "MacFloor", (int) blockSize, [&]
    {
        // All P products per block and channel, exactly as the convolver forms them.
        for (int c = 0; c < channels; ++c)
        {
            sums[c].clear();
            multiplyAccumulatePartitions (sums[c], responseSpectra[c], 0, inputSpectra[c], newest, partitions);
            benchmark::DoNotOptimize (sums[c].re());
        }
        newest = (newest > 0 ? newest : partitions) - 1;
    });
}

// Prints the comparison of whatever ran before it in this process.
void ConvolverSummary (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (results().size());

    auto& table = results();
    const auto figure = [&] (const char* engine, int blockSize) -> double
    {
        auto engineRow = table.find (engine);
        if (engineRow == table.end() || engineRow->second.count (blockSize) == 0)
            return 0.0;
        return engineRow->second[blockSize];
    };
    const auto ratio = [] (double ours, double theirs) { return theirs > 0.0 ? ours / theirs : 0.0; };

    const char* peers[] = { "JuceUniform", "JuceNonUniform256", "JuceNonUniform1024", "Zita" };
    std::printf ("\nCPU seconds per second of stereo audio (48 kHz, 66002-frame response)\n");
    std::printf ("| block | Ferolune | previous uniform engine | JUCE uniform | JUCE non-uniform {256} | JUCE non-uniform {1024} | zita-convolver |"
                 " uniform MAC floor | Ferolune / best peer |\n");
    std::printf ("|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (auto blockSize : blockSizes)
    {
        const auto ours = figure ("Ferolune", blockSize);
        double bestPeer = 0.0;
        std::printf ("| %d | %.4f | %.4f |", blockSize, ours, figure ("Uniform", blockSize));
        for (const auto* peer : peers)
        {
            const auto theirs = figure (peer, blockSize);
            if (theirs > 0.0 && (bestPeer == 0.0 || theirs < bestPeer))
                bestPeer = theirs;
            if (theirs > 0.0)
                std::printf (" %.4f |", theirs);
            else
                std::printf (" – |");
        }
        std::printf (" %.4f | %.2f |\n", figure ("MacFloor", blockSize), ratio (ours, bestPeer));
    }
    std::printf ("\n");
    std::fflush (stdout);
}

} // namespace

BENCHMARK (ConvolverFerolune)->Apply (blockSizeArguments);
BENCHMARK (ConvolverUniform)->Apply (blockSizeArguments);
BENCHMARK (ConvolverJuceUniform)->Apply (blockSizeArguments);
BENCHMARK (ConvolverJuceNonUniform256)->Apply (blockSizeArguments);
BENCHMARK (ConvolverJuceNonUniform1024)->Apply (blockSizeArguments);
BENCHMARK (ConvolverZita)->Apply (blockSizeArguments);
BENCHMARK (ConvolverMacFloor)->Apply (blockSizeArguments);
BENCHMARK (ConvolverSummary)->Iterations (1);
