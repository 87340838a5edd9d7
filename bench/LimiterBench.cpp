// The output ceiling's true-peak limiter alone (stereo, ceiling -1 dBTP) on
// the material it meets: a voice far under the ceiling, a voice driven over it
// so that it limits all the time, dense noise over it, and silence. Reported
// as CPU seconds per second of audio ("cpu/audio").
#include "SpeechSignal.h"
#include "effects/RTTruePeakLimiter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
enum Material
{
    voiceUnder = 0,   // syllables peaking at -6 dBFS: never near the ceiling
    voiceOver = 1,    // the same 12 dB louder: limited all the time
    noiseOver = 2,    // white noise peaking 6 dB over the ceiling
    silence = 3,
};

void fillMaterial (juce::AudioBuffer<float>& buffer, double rate, Material material)
{
    const auto ceiling = juce::Decibels::decibelsToGain (-1.0f);
    switch (material)
    {
        case voiceUnder: fillSpeech (buffer, rate, 0.5f); break;
        case voiceOver: fillSpeech (buffer, rate, 2.0f); break;
        case noiseOver:
        {
            std::mt19937 random (9);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 2.0f * ceiling * noise (random));
            break;
        }
        case silence: buffer.clear(); break;
    }
}

void limiterAlone (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    const auto material = (Material) state.range (2);
    RTTruePeakLimiter limiter;
    limiter.sampleRate = (float) rate;
    limiter.prepare ({ rate, (juce::uint32) block, 2 });
    limiter.setCeilingDb (-1.0f);

    juce::AudioBuffer<float> source (2, (int) rate), buffer (2, block);
    fillMaterial (source, rate, material);
    juce::dsp::AudioBlock<float> audio (buffer);
    FXContext context (audio, nullptr);
    int position = 0;
    for (auto _ : state)
    {
        if (position + block > source.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, block);
        position += block;
        limiter.process (context);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["cpu/audio"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (limiterAlone)
    ->ArgNames ({ "rate", "block", "material" })
    ->ArgsProduct ({ { 48000 }, { 32, 512 }, { voiceUnder, voiceOver, noiseOver, silence } })
    ->Unit (benchmark::kMicrosecond);
