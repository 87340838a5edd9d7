// The processor's input stage alone: the input gain fused with turning
// non-finite samples into silence, against the plain gain multiply it
// replaced, on seeded stereo noise at 48 kHz in host blocks of 32 and 512.
// One iteration is one second of audio, so `cpu_per_audio_s` is the CPU time
// per second of stereo audio:
//   ferolune_bench --benchmark_filter=InputGain

#include "processor/InputGain.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr int channels = 2;
constexpr int samplesPerIteration = 48000; // one second at 48 kHz
constexpr float gain = 1.4125f;            // +3 dB

template <typename Pass>
void runInputStage (benchmark::State& state, Pass&& pass)
{
    const auto blockSize = (int) state.range (0);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, uniform (rng));

    juce::dsp::AudioBlock<float> block (buffer);
    for (auto _ : state)
    {
        for (int done = 0; done < samplesPerIteration; done += blockSize)
        {
            pass (block);
            benchmark::ClobberMemory();
        }
    }
    state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void InputGainFusedWithSilencing (benchmark::State& state)
{
    // Alternating gains keep the levels in range over millions of passes.
    float g = gain;
    runInputStage (state, [&g] (juce::dsp::AudioBlock<float>& block) { applyInputGain (block, g); g = 1.0f / g; });
}

void InputGainMultiplyOnly (benchmark::State& state)
{
    float g = gain;
    runInputStage (state, [&g] (juce::dsp::AudioBlock<float>& block) {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (block.getChannelPointer (ch), g, (int) block.getNumSamples());
        g = 1.0f / g;
    });
}
} // namespace

BENCHMARK (InputGainFusedWithSilencing)->Arg (32)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (InputGainMultiplyOnly)->Arg (32)->Arg (512)->Unit (benchmark::kMicrosecond);
