// How even the reverb stage's cost is from one host block to the next, over
// the period of the longest partition level (BlockFlatness.h): a high
// position is work the convolver does not spread.
//   ferolune_bench --benchmark_filter=Flatness
#include "convolution/PartitionLayout.h"
#include "convolution/RTSingleReverb.h"

#include "BlockFlatness.h"

#include <FeroluneData.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int periodsMeasured = 40;
// The built-in response's length in frames, which sets the layout.
constexpr std::size_t responseLength = 66002;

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

    BlockFlatness flatness (blocksPerPeriod);
    for (auto _ : state)
    {
        // One period to settle (every level running), then the measured ones.
        for (std::size_t b = 0; b < blocksPerPeriod; ++b)
        {
            fill();
            reverb.process (context);
        }
        for (int p = 0; p < periodsMeasured; ++p)
            for (std::size_t b = 0; b < flatness.positions(); ++b)
            {
                fill();
                flatness.time (b, [&] { reverb.process (context); });
            }
    }
    flatness.report (state, "reverb", block, period, periodsMeasured);
}
} // namespace

BENCHMARK (ConvolverFlatness)->Arg (32)->Arg (64)->Arg (128)->Iterations (1)->Unit (benchmark::kMillisecond);
