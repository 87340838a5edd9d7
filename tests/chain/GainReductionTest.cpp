// The gain reduction each dynamics stage reports is the gain it applied: the
// stages as the plug-in sets them up, each run alone on a table of signals,
// against the gain measured from the stage's own input and output.
#include "processor/DryBufferPool.h"
#include "PeakSignals.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using C = Compressors::Common;
constexpr double rate = 48000.0;
constexpr int block = 256;

enum class Source { Tone, SpeechLike, Silence };

struct Signal
{
    std::string name;
    Source source;
    double frequency;
    float amplitude;
};

juce::AudioBuffer<float> make (const Signal& s, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    buffer.clear();
    if (s.source == Source::Tone)
        TestSignals::fillSinePrecise (buffer, s.frequency, rate, s.amplitude);
    else if (s.source == Source::SpeechLike)
    {
        const auto speech = PeakSignals::speechLike (samples, rate, s.amplitude);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, (float) speech[(size_t) i]);
    }
    return buffer;
}

// A compressor applies one gain to every channel of a sample: the reduction
// of a block is the largest of (make-up - out / in in dB) over its samples.
double measuredBlockReductionDb (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int start,
                                 int length, double makeUpDb)
{
    double largest = 0.0;
    bool any = false;
    for (int i = start; i < start + length; ++i)
    {
        const auto x = in.getSample (0, i);
        if (std::abs (x) < 1.0e-4f)
            continue;
        const auto reduction = makeUpDb - 20.0 * std::log10 (std::abs ((double) out.getSample (0, i) / x));
        largest = any ? std::max (largest, reduction) : reduction;
        any = true;
    }
    return any ? largest : 0.0;
}

// Runs a compressor stage alone over the signal block by block and compares
// every block's reported reduction with the measured one.
void expectCompressorReportsItsGain (RTCompressor& stage, const Signal& signal, double minimumLargest)
{
    SCOPED_TRACE (signal.name);
    const auto input = make (signal, (int) rate);
    auto output = input;
    const auto makeUp = (double) stage.getParameter (C::inputGainIndex) + stage.getParameter (C::outputGainIndex);
    double largest = 0.0;
    for (int start = 0; start + block <= output.getNumSamples(); start += block)
    {
        juce::dsp::AudioBlock<float> part = juce::dsp::AudioBlock<float> (output).getSubBlock ((size_t) start, (size_t) block);
        stage.process (FXContext (part, nullptr));
        const auto measured = measuredBlockReductionDb (input, output, start, block, makeUp);
        ASSERT_NEAR (stage.getBlockReductionDb(), measured, 0.1) << "block at " << start;
        largest = std::max (largest, measured);
    }
    if (minimumLargest > 0.0)
    {
        EXPECT_GT (largest, minimumLargest);
    }
    else
    {
        EXPECT_EQ (stage.getBlockReductionDb(), 0.0f);
    }
}
} // namespace

// POWER (stage 2) at full and the final limiter (stage 13) driven 12 dB by
// Output_Gain: tones above and below their thresholds, speech, silence.
TEST (GainReduction, CompressorAndLimiterReportTheGainTheyApply)
{
    struct Case
    {
        Signal signal;
        double compressorAtLeast, limiterAtLeast; // 0: no reduction at all
    };
    const Case cases[] = {
        { { "1 kHz tone above both thresholds", Source::Tone, 1000.0, 0.9f }, 1.0, 3.0 },
        { { "150 Hz tone above both thresholds", Source::Tone, 150.0, 0.9f }, 1.0, 3.0 },
        { { "1 kHz tone below both thresholds", Source::Tone, 1000.0, 0.03f }, 0.0, 0.0 },
        { { "speech-like", Source::SpeechLike, 0.0, 0.9f }, 0.1, 1.0 },
        { { "silence", Source::Silence, 0.0, 0.0f }, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        ProcessorHarness h (rate, block);
        h.value<powerIndex>().setPlainValueAndNotify (1.0f, true);
        h.value<outputGainIndex>().setPlainValueAndNotify (12.0f, true);
        expectCompressorReportsItsGain (h.processor.getChain().compressor(), c.signal, c.compressorAtLeast);
        expectCompressorReportsItsGain (h.processor.getChain().limiter(), c.signal, c.limiterAtLeast);
    }
}

// The de-esser (stage 6) compresses only its band above 2 kHz: a steady tone
// well inside that band passes with the band's gain alone (the band under it
// lets through less than -60 dB there), a tone under the split untouched.
TEST (GainReduction, DeEsserReportsItsHighBandsGain)
{
    struct Case
    {
        Signal signal;
        bool reduced;
    };
    const Case cases[] = {
        { { "12 kHz tone above the threshold", Source::Tone, 12000.0, 0.9f }, true },
        { { "12 kHz tone below the threshold", Source::Tone, 12000.0, 0.02f }, false },
        { { "300 Hz tone, loud, under the split", Source::Tone, 300.0, 0.9f }, false },
        { { "silence", Source::Silence, 0.0, 0.0f }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.signal.name);
        ProcessorHarness h (rate, block);
        h.value<deEssIndex>().setPlainValueAndNotify (1.0f, true);
        auto& deEsser = h.processor.getChain().deEsser();
        DryBufferPool pool;
        pool.allocateUnallocated (2, block);

        const auto input = make (c.signal, (int) rate / block * block);
        auto output = input;
        for (int start = 0; start + block <= output.getNumSamples(); start += block)
        {
            juce::dsp::AudioBlock<float> part = juce::dsp::AudioBlock<float> (output).getSubBlock ((size_t) start, (size_t) block);
            deEsser.process (FXContext (part, &pool));
        }
        // After a second the band's gain is steady: the level ratio over the
        // last 4800 samples (whole cycles of every tone) is its gain.
        const auto span = 4800, last = output.getNumSamples() - span;
        const auto inRms = input.getRMSLevel (0, last, span), outRms = output.getRMSLevel (0, last, span);
        const auto measured = inRms > 0.0f ? -20.0 * std::log10 ((double) outRms / inRms) : 0.0;
        const auto reported = deEsser.getCompressor (1).getBlockReductionDb();
        EXPECT_NEAR (reported, measured, 0.1);
        if (c.reduced)
        {
            EXPECT_GT (reported, 2.0f);
        }
        else
        {
            EXPECT_NEAR (reported, 0.0f, 0.01f);
        }
    }
}
