// Whole-plug-in cost: Processor::processBlock on a vocal-like signal, reported
// as CPU seconds per second of audio ("cpu/audio"; 0.01 = 1 % of one core).
#include "convolution/RTSingleReverb.h"
#include "processor/Processor.h"

#include <benchmark/benchmark.h>

#include <FeroluneData.h>

namespace
{
enum Setting
{
    defaults = 0,       // every control at its default
    macrosAtOne = 1,    // every macro at 1 (Gender off, gains 0 dB)
    allButReverb = 2,   // every macro at 1 except Reverb 0: the chain without the reverb stage
    defaultsButReverb = 3, // every control at its default except Reverb 0
    defaultsWithCeiling = 4, // every control at its default, the output ceiling on at -1 dBTP
    macrosAtZero = 5,   // every macro at 0 (Gender off, gains 0 dB, ceiling off)
    defaultsWithMatch = 6, // every control at its default, MATCH on
    defaultsWithRide = 7,  // every control at its default, RIDE on at -18 LUFS
};

// A harmonic tone with vibrato and noise: keeps every stage (de-esser, compressor) busy.
void fillVoice (juce::AudioBuffer<float>& buffer, double rate, double& phase)
{
    juce::Random random (7);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        phase += juce::MathConstants<double>::twoPi * 180.0 / rate;
        const auto x = 0.3 * std::sin (phase) + 0.1 * std::sin (3.0 * phase) + 0.05 * std::sin (7.0 * phase)
                     + 0.02 * (random.nextFloat() - 0.5f);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, (float) x);
    }
}

void processBlock (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    const auto channels = (int) state.range (2);
    const auto setting = (Setting) state.range (3);

    Processor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.prepareToPlay (rate, block);

    // Reverb 0 bypasses the whole reverb sub-chain (its wet amount is below 0.001).
    const bool reverbOff = setting == allButReverb || setting == defaultsButReverb;
    if (setting == macrosAtOne || setting == allButReverb)
        for (int i = 0; i < 8; ++i)
            processor.getParameters()[i]->setValue (1.0f);
    if (setting == macrosAtZero)
        for (int i = 0; i < 8; ++i)
            processor.getParameters()[i]->setValue (0.0f);
    if (reverbOff)
        processor.getParameters()[reverbIndex]->setValue (0.0f);
    if (setting == defaultsWithCeiling)
        processor.setOutputCeiling (-1.0f);
    if (setting == defaultsWithMatch)
        processor.setLoudnessMatch (true);
    if (setting == defaultsWithRide)
        processor.setRideTarget (-18.0f);

    // A second of sound, looped, so the input is not silence.
    juce::AudioBuffer<float> source (channels, (int) rate), buffer (channels, block);
    double phase = 0.0;
    fillVoice (source, rate, phase);
    juce::MidiBuffer midi;

    // Let the filters glide to their settings before timing.
    for (int i = 0; i < (int) rate / block; ++i)
    {
        buffer.copyFrom (0, 0, source, 0, 0, block);
        processor.processBlock (buffer, midi);
    }

    // The copy of the next input block stays inside the timed loop: it costs
    // about 0.1 % of a block's processing, while pausing the timer around it
    // costs two reads of the process CPU clock per block (a system call each),
    // which at 32-sample blocks added about 0.004 to the figure.
    int position = 0;
    for (auto _ : state)
    {
        if (position + block > source.getNumSamples())
            position = 0;
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, block);
        position += block;
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["cpu/audio"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The reverb stage alone, at the same rates and blocks (stereo).
void reverbStage (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    RTSingleReverb<true> reverb;
    reverb.sampleRate = (float) rate;
    reverb.prepare ({ rate, (juce::uint32) block, 2 });
    reverb.loadResponse (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize);

    juce::AudioBuffer<float> buffer (2, block);
    double phase = 0.0;
    fillVoice (buffer, rate, phase);
    juce::dsp::AudioBlock<float> audio (buffer);
    FXContext context (audio, nullptr);
    for (auto _ : state)
    {
        reverb.process (context);
        buffer.applyGain (0.5f); // keep the level bounded
    }
    state.counters["cpu/audio"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "rate", "block", "channels", "setting" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 32, 64, 128, 512, 1024 }, { 1, 2 }, { defaults, macrosAtOne, allButReverb, defaultsButReverb } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (reverbStage)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 32, 64, 128, 512, 1024 } })
    ->Unit (benchmark::kMicrosecond);

// The whole plug-in with the output ceiling off and on (48 kHz stereo, defaults).
BENCHMARK (processBlock)
    ->Name ("processBlockCeiling")
    ->ArgNames ({ "rate", "block", "channels", "setting" })
    ->ArgsProduct ({ { 48000 }, { 32, 64, 512 }, { 2 }, { defaults, defaultsWithCeiling } })
    ->Unit (benchmark::kMicrosecond);

// Every macro at 0: the stages run at their lightest, so work done once per
// block (the frame, the meters, the hooks) weighs most in block 32 against 1024.
BENCHMARK (processBlock)
    ->Name ("processBlockMacrosAtZero")
    ->ArgNames ({ "rate", "block", "channels", "setting" })
    ->ArgsProduct ({ { 48000 }, { 32, 1024 }, { 2 }, { macrosAtZero } })
    ->Unit (benchmark::kMicrosecond);

// The whole plug-in with MATCH and with RIDE on against both off (48 kHz
// stereo, defaults): the loudness stages' cost where they run.
BENCHMARK (processBlock)
    ->Name ("processBlockLoudness")
    ->ArgNames ({ "rate", "block", "channels", "setting" })
    ->ArgsProduct ({ { 48000 }, { 32, 512 }, { 2 }, { defaults, defaultsWithMatch, defaultsWithRide } })
    ->Unit (benchmark::kMicrosecond);

// The whole plug-in at its defaults (48 kHz stereo), the output meter and the
// gain-reduction values running as always; the meter alone is outputMeterAlone
// in MeterBench.cpp.
BENCHMARK (processBlock)
    ->Name ("processBlockMeters")
    ->ArgNames ({ "rate", "block", "channels", "setting" })
    ->ArgsProduct ({ { 48000 }, { 32, 512 }, { 2 }, { defaults } })
    ->Unit (benchmark::kMicrosecond);
