// How even the reverb stage's cost is from one host block to the next: each
// block's thread CPU time, for every block position within the period of
// the longest partition level. The minimum over many periods per position
// removes the machine's preemptions; a position whose minimum stands far
// above the median is work the convolver does not spread (a dropout at
// small buffers even when the average is low).
//   ferolune_bench --benchmark_filter=Flatness
#include "convolution/PartitionLayout.h"
#include "convolution/RTSingleReverb.h"

#include <FeroluneData.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int periodsMeasured = 40;
// The built-in response's length in frames, which sets the layout.
constexpr std::size_t responseLength = 66002;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

void ConvolverFlatness (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    const auto period = fftconvolver::PartitionLayout::choose ((std::size_t) block, responseLength).longestPeriod();
    const auto blocksPerPeriod = std::max<std::size_t> (1, period / (std::size_t) block);

    RTSingleReverb<true> reverb;
    reverb.sampleRate = (float) sampleRate;
    reverb.prepare ({ sampleRate, (juce::uint32) block, 2 });
    reverb.loadResponse (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize);

    juce::AudioBuffer<float> buffer (2, block);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::dsp::AudioBlock<float> audio (buffer);
    FXContext context (audio, nullptr);
    const auto fill = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, uniform (rng));
    };

    std::vector<double> minima (blocksPerPeriod, 1e9);
    double total = 0.0;
    for (auto _ : state)
    {
        // One period to settle (every level running), then the measured ones.
        for (std::size_t b = 0; b < blocksPerPeriod; ++b)
        {
            fill();
            reverb.process (context);
        }
        for (int p = 0; p < periodsMeasured; ++p)
            for (std::size_t b = 0; b < blocksPerPeriod; ++b)
            {
                fill();
                const auto start = threadCpuSeconds();
                reverb.process (context);
                const auto elapsed = threadCpuSeconds() - start;
                minima[b] = std::min (minima[b], elapsed);
                total += elapsed;
            }
    }

    auto sorted = minima;
    std::sort (sorted.begin(), sorted.end());
    const auto median = sorted[sorted.size() / 2];
    const auto largest = sorted.back();
    state.counters["median_us"] = median * 1e6;
    state.counters["max_us"] = largest * 1e6;
    state.counters["max_over_median"] = largest / median;
    std::printf ("flatness, block %d: %zu blocks per %zu-sample period, minima over %d periods: median %.2f us, "
                 "largest %.2f us (%.2f x median), smallest %.2f us\n",
                 block, blocksPerPeriod, period, periodsMeasured, median * 1e6, largest * 1e6, largest / median, sorted.front() * 1e6);
    std::fflush (stdout);
}
} // namespace

BENCHMARK (ConvolverFlatness)->Arg (32)->Arg (64)->Arg (128)->Iterations (1)->Unit (benchmark::kMillisecond);
