// MATCH and RIDE's gain stages alone (48 kHz stereo, a voice with syllables
// four times a second), reported as CPU seconds per second of audio
// ("cpu/audio"). The processor with each on and off is processBlockLoudness
// in ProcessorBench.cpp.
#include "SpeechSignal.h"
#include "effects/MatchGain.h"
#include "effects/PhraseRider.h"

#include <benchmark/benchmark.h>

namespace
{
// Peak of the voice: about -20 LUFS, where both stages work all the time.
constexpr float voicePeak = 0.3f;
// What the chain does to the voice in the MATCH case: 12 dB louder, so the gain has work.
constexpr float chainGain = 4.0f;

void setCpuPerAudio (benchmark::State& state, int block, double rate)
{
    state.counters["cpu/audio"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// MatchGain per block: the input measured, then the chain's output (the
// input copied at 12 dB more, a copy the real chain would also make) measured
// and brought back down.
void matchGainAlone (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    MatchGain match;
    match.prepare (rate, block, 2);

    juce::AudioBuffer<float> source (2, (int) rate), output (2, block);
    fillSpeech (source, rate, voicePeak);
    int position = 0;
    for (auto _ : state)
    {
        if (position + block > source.getNumSamples())
            position = 0;
        const juce::dsp::AudioBlock<const float> input (source.getArrayOfReadPointers(), 2, (size_t) position, (size_t) block);
        match.measureInput (input);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copyWithMultiply (output.getWritePointer (ch), source.getReadPointer (ch, position), chainGain, block);
        match.apply (juce::dsp::AudioBlock<float> (output));
        benchmark::DoNotOptimize (output.getReadPointer (0));
        position += block;
    }
    setCpuPerAudio (state, block, rate);
}

// PhraseRider per block: the block copied in, measured and ridden in place.
void phraseRiderAlone (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    PhraseRider rider;
    rider.prepare (rate, block, 2);

    juce::AudioBuffer<float> source (2, (int) rate), buffer (2, block);
    fillSpeech (source, rate, voicePeak);
    int position = 0;
    for (auto _ : state)
    {
        if (position + block > source.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, block);
        rider.process (juce::dsp::AudioBlock<float> (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += block;
    }
    setCpuPerAudio (state, block, rate);
}
} // namespace

BENCHMARK (matchGainAlone)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 48000 }, { 32, 512 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (phraseRiderAlone)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 48000 }, { 32, 512 } })
    ->Unit (benchmark::kMicrosecond);
