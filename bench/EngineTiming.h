#pragma once

// Timing shared by the convolver benchmarks (ConvolverBench and the FFTW
// build's JuceFftwBench, which cannot share objects: their JUCE builds differ).
// Figures are process CPU time, all threads included, per second of audio.

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <map>
#include <string>

namespace EngineTiming
{
// The host block sizes every convolver is timed at.
inline constexpr int blockSizes[] = { 32, 64, 128, 256, 512, 1024 };

// Registers a benchmark once per block size, timed by hand (timeEngine).
inline void blockSizeArguments (benchmark::internal::Benchmark* benchmark)
{
    for (auto blockSize : blockSizes)
        benchmark->Arg (blockSize);
    benchmark->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
}

inline double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

// The smallest CPU seconds per second of audio seen, by engine and block size.
inline std::map<std::string, std::map<int, double>>& results()
{
    static std::map<std::string, std::map<int, double>> table;
    return table;
}

// Times `processBlock` over `secondsPerIteration` of audio per iteration and
// reports (and records in results()) CPU time per second of audio.
template <typename ProcessBlock>
void timeEngine (benchmark::State& state, const char* engine, int blockSize, double sampleRate, double secondsPerIteration,
                 ProcessBlock&& processBlock)
{
    const auto blocksPerIteration = (int) std::ceil (secondsPerIteration * sampleRate / blockSize);
    const auto audioSeconds = blocksPerIteration * blockSize / sampleRate;
    double cpu = 0.0, audio = 0.0;

    for (auto _ : state)
    {
        const auto start = processCpuSeconds();
        for (int b = 0; b < blocksPerIteration; ++b)
            processBlock();
        const auto elapsed = processCpuSeconds() - start;
        state.SetIterationTime (elapsed);
        cpu += elapsed;
        audio += audioSeconds;
    }

    const auto perSecond = cpu / audio;
    state.counters["cpu_per_audio_s"] = perSecond;
    auto& best = results()[engine];
    if (best.count (blockSize) == 0 || perSecond < best[blockSize])
        best[blockSize] = perSecond;
}
} // namespace EngineTiming
