// The output meter alone (48 kHz stereo, a voice with syllables four times a
// second), reported as CPU seconds per second of audio ("cpu/audio"): its
// K-weighted loudness windows, its true peak, and the whole meter. The true
// peak is measured where the held peak spares most blocks the interpolation
// (as in use) and where a reset before every block makes each one interpolate
// (the worst case). The processor with the meter running is processBlockMeters
// in ProcessorBench.cpp.
#include "SpeechSignal.h"
#include "effects/LoudnessMeter.h"
#include "effects/TruePeakMeter.h"
#include "processor/OutputMeter.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr float voicePeak = 0.5f;

enum Part
{
    loudnessWindows = 0, // K-weighting and the 100 ms blocks (LoudnessMeter)
    truePeakHeld = 1,    // TruePeakMeter, the peak held since the start
    truePeakFresh = 2,   // TruePeakMeter, its peak cleared before every block
    wholeMeter = 3,      // OutputMeter: all of it, the gating histogram and the atomics
};

void outputMeterAlone (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    const auto part = (Part) state.range (2);

    LoudnessMeter windows;
    windows.prepare (rate, 2);
    TruePeakMeter truePeak;
    truePeak.prepare (2, block);
    OutputMeter meter;
    meter.prepare (rate, 2, block);

    juce::AudioBuffer<float> source (2, (int) rate);
    fillSpeech (source, rate, voicePeak);
    int position = 0;
    for (auto _ : state)
    {
        if (position + block > source.getNumSamples())
            position = 0;
        const juce::dsp::AudioBlock<const float> input (source.getArrayOfReadPointers(), 2, (size_t) position, (size_t) block);
        switch (part)
        {
            case loudnessWindows: windows.process (input); break;
            case truePeakFresh: truePeak.clearPeak(); [[fallthrough]];
            case truePeakHeld:
                for (int ch = 0; ch < 2; ++ch)
                    truePeak.process (ch, input.getChannelPointer ((size_t) ch), block);
                break;
            case wholeMeter: meter.process (input); break;
        }
        benchmark::ClobberMemory();
        position += block;
    }
    state.counters["cpu/audio"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (outputMeterAlone)
    ->ArgNames ({ "rate", "block", "part" })
    ->ArgsProduct ({ { 48000 }, { 32, 512 }, { loudnessWindows, truePeakHeld, truePeakFresh, wholeMeter } })
    ->Unit (benchmark::kMicrosecond);
