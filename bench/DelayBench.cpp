// The vocal chain's two multi-tap delays, run alone on seeded stereo noise at
// 48 kHz in host blocks of 32, 64, 512 and 1024 samples:
//
//   Doubler  eight taps of 9.4-23.7 ms, each detuned by up to +-0.12 semitones and panned
//   Echo     six taps of 0.25-0.875 s, each through a sixth-order Butterworth low-pass and panned
//
// One iteration processes one second of audio, so the counter
// `cpu_per_audio_s` is the CPU time per second of stereo audio:
//   ferolune_bench --benchmark_filter=Delay
//
// DelayFlatness runs both delays block after block and measures how even
// their cost is within the taps' chunk period (BlockFlatness.h).

#include "chain/VocalTaps.h"
#include "effects/SuperTapDelay.h"
#include "processor/DryBufferPool.h"

#include "BlockFlatness.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int channels = 2;
constexpr int samplesPerIteration = 48000; // one second

template <size_t N>
void runDelay (benchmark::State& state, const std::array<VocalTap, N>& taps)
{
    const auto blockSize = (int) state.range (0);

    SuperTapDelay delay;
    VocalTaps::addTo (delay, taps);
    delay.sampleRate = (float) sampleRate;
    delay.prepare ({ sampleRate, (juce::uint32) blockSize, channels });

    DryBufferPool pool;
    pool.allocateUnallocated (channels, blockSize);

    juce::AudioBuffer<float> source (channels, samplesPerIteration), block (channels, blockSize);
    std::mt19937 rng (42);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samplesPerIteration; ++i)
            source.setSample (ch, i, uniform (rng));

    for (auto _ : state)
    {
        for (int start = 0; start + blockSize <= samplesPerIteration; start += blockSize)
        {
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, source, ch, start, blockSize);
            juce::dsp::AudioBlock<float> view (block);
            delay.process (FXContext (view, &pool));
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto audioSeconds = (double) (samplesPerIteration / blockSize * blockSize) / sampleRate;
    state.counters["cpu_per_audio_s"] =
        benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DelayDoubler (benchmark::State& state) { runDelay (state, VocalTaps::doubler); }
void DelayEcho (benchmark::State& state) { runDelay (state, VocalTaps::echo); }

void DelayFlatness (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto blocksPerPeriod = (size_t) std::max (1, SuperTapDelay::readAheadChunk / blockSize);
    constexpr int periodsMeasured = 400;

    SuperTapDelay doubler, echo;
    VocalTaps::addTo (doubler, VocalTaps::doubler);
    VocalTaps::addTo (echo, VocalTaps::echo);
    for (auto* delay : { &doubler, &echo })
    {
        delay->sampleRate = (float) sampleRate;
        delay->prepare ({ sampleRate, (juce::uint32) blockSize, channels });
    }
    DryBufferPool pool;
    pool.allocateUnallocated (channels, blockSize);

    juce::AudioBuffer<float> block (channels, blockSize);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    const auto runBlock = [&] {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, uniform (rng));
        juce::dsp::AudioBlock<float> view (block);
        doubler.process (FXContext (view, &pool));
        echo.process (FXContext (view, &pool));
    };

    BlockFlatness flatness (blocksPerPeriod);
    for (auto _ : state)
    {
        // Past the longest echo, so that every tap is working.
        for (int b = 0; b < (int) sampleRate / blockSize; ++b)
            runBlock();
        for (int p = 0; p < periodsMeasured; ++p)
            for (size_t b = 0; b < flatness.positions(); ++b)
                flatness.time (b, runBlock);
    }
    flatness.report (state, "delay", blockSize, (size_t) SuperTapDelay::readAheadChunk, periodsMeasured);
}
} // namespace

BENCHMARK (DelayDoubler)->Arg (32)->Arg (64)->Arg (512)->Arg (1024)->Unit (benchmark::kMillisecond);
BENCHMARK (DelayEcho)->Arg (32)->Arg (64)->Arg (512)->Arg (1024)->Unit (benchmark::kMillisecond);
BENCHMARK (DelayFlatness)->Arg (32)->Arg (64)->Arg (128)->Iterations (1)->Unit (benchmark::kMillisecond);
