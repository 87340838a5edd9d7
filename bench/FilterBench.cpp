#include "effects/butterworth/ButterFilter.h"
#include "effects/butterworth/RTButterworth.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Filter::Butter;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

// A stereo block of white noise; each iteration starts from a fresh copy so
// repeated boosts cannot drive the level up.
juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::Random random (3);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

// Reports the CPU time per sample per second-order section per channel
// ("time_per_sample_section", shown in seconds with an SI prefix) and the CPU
// time per second of 48 kHz audio ("cpu_per_audio_second": 10 ms = 1 % of a core).
void report (benchmark::State& state, int sections)
{
    const auto samplesPerIteration = (double) blockSize;
    state.counters["time_per_sample_section"] = benchmark::Counter (
        samplesPerIteration * numChannels * sections, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["cpu_per_audio_second"] = benchmark::Counter (
        samplesPerIteration / sampleRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A band shelf of order n runs n sections, the type most of the vocal chain's filters use.
template <bool Gliding>
void bandShelf (benchmark::State& state, bool glide)
{
    const auto order = (int) state.range (0);
    Butter_Filter<Gliding> filter (BandShelf, order);
    filter.setNumChannels (numChannels);
    filter.requestDesign ({ sampleRate, (double) order, 1000.0, 0.5, 6.0 });

    juce::ScopedNoDenormals noDenormals;
    const auto noise = makeNoise();
    auto buffer = noise;
    juce::dsp::AudioBlock<float> block (buffer);
    bool up = true;

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        if (glide && ! filter.isSmoothingActive())
        {
            // 100 Hz <-> 6400 Hz: six octaves, 0.6 s of continuous glide each way.
            filter.requestFrequency (up ? 6400.0 : 100.0);
            up = ! up;
        }
        filter.process (block, block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    report (state, order);
}

void BM_BandShelfGlidingKindStatic (benchmark::State& state) { bandShelf<true> (state, false); }
void BM_BandShelfGlidingKindGliding (benchmark::State& state) { bandShelf<true> (state, true); }
void BM_BandShelfImmediateKindStatic (benchmark::State& state) { bandShelf<false> (state, false); }

// The immediate kind redesigning once per block on the calling thread (a setter
// running between blocks), for comparison with the glide's per-8-sample designs.
void BM_BandShelfImmediateKindRedesignEveryBlock (benchmark::State& state)
{
    const auto order = (int) state.range (0);
    Butter_Filter<false> filter (BandShelf, order);
    filter.setNumChannels (numChannels);
    filter.requestDesign ({ sampleRate, (double) order, 1000.0, 0.5, 6.0 });

    juce::ScopedNoDenormals noDenormals;
    const auto noise = makeNoise();
    auto buffer = noise;
    juce::dsp::AudioBlock<float> block (buffer);
    double frequency = 1000.0;

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        frequency = frequency > 5000.0 ? 1000.0 : frequency * 1.01;
        filter.requestFrequency (frequency);
        filter.process (block, block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    report (state, order);
}

// The vocal chain's Butterworth stages with every macro at 1: input high-pass,
// three low-mid cuts, presence band, high shelf, low band, the doubler's and
// the echo's high-passes and the six echo taps' low-passes: 76 sections per
// channel. The reverb's two filters stay bypassed in the chain and are left out.
void BM_VocalChainFilters (benchmark::State& state)
{
    std::vector<std::unique_ptr<FX>> stages;
    const auto add = [&] (FX* stage, std::initializer_list<float> values) {
        stage->sampleRate = (float) sampleRate;
        stage->prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels });
        int index = 0;
        for (auto v : values)
            stage->setParameter (index++, v);
        stages.emplace_back (stage);
    };

    add (new RTButterHighPass_<true>(), { 70.0f, 10.0f });
    add (new RTButterBandShelf_<true>(), { 150.0f, 15.0f, 0.2f, -15.0f });
    add (new RTButterBandShelf_<true>(), { 250.0f, 15.0f, 0.2f, -15.0f });
    add (new RTButterBandShelf_<true>(), { 350.0f, 10.0f, 0.2f, -15.0f });
    add (new RTButterBandShelf_<true>(), { 1700.0f, 3.0f, 0.73529f, 10.0f });
    add (new RTButterHighShelf_<true>(), { 2816.5f, 2.0f, 13.0f });
    add (new RTButterBandShelf_<true>(), { 120.0f, 3.0f, 0.8333f, 16.0f });
    add (new RTButterHighPass_<false>(), { 70.0f, 6.0f });
    add (new RTButterHighPass_<false>(), { 70.0f, 6.0f });
    for (float cutoff : { 1100.0f, 1500.0f, 1500.0f, 1000.0f, 700.0f, 500.0f })
        add (new RTButterLowPass_<false>(), { cutoff, 6.0f });

    juce::ScopedNoDenormals noDenormals;
    const auto noise = makeNoise();
    auto buffer = noise;
    juce::dsp::AudioBlock<float> block (buffer);
    FXContext context (block, nullptr);

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        for (auto& stage : stages)
            stage->process (context);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    report (state, 76);
}
} // namespace

BENCHMARK (BM_BandShelfGlidingKindStatic)->Arg (2)->Arg (6)->Arg (10)->Arg (15);
BENCHMARK (BM_BandShelfGlidingKindGliding)->Arg (2)->Arg (6)->Arg (10)->Arg (15);
BENCHMARK (BM_BandShelfImmediateKindStatic)->Arg (2)->Arg (6)->Arg (10)->Arg (15);
BENCHMARK (BM_BandShelfImmediateKindRedesignEveryBlock)->Arg (2)->Arg (6)->Arg (10)->Arg (15);
BENCHMARK (BM_VocalChainFilters);
