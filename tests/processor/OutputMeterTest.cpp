// The output meter against libebur128: EBU Tech 3341's loudness cases, other
// programme, the true peak; its reset and its cost in allocations.
#include "processor/OutputMeter.h"
#include "AllocationCounter.h"
#include "PeakSignals.h"
#include "ReferenceLoudness.h"
#include "TestSignals.h"
#include "TruePeak.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct Segment
{
    double seconds, dbfs;
};

// A stereo 1 kHz sine whose peak steps through the segments, phase continuous.
juce::AudioBuffer<float> steppedSine (const std::vector<Segment>& segments)
{
    int total = 0;
    for (const auto& s : segments)
        total += (int) std::lround (s.seconds * rate);
    juce::AudioBuffer<float> buffer (2, total);
    int i = 0;
    for (const auto& s : segments)
    {
        const auto amplitude = std::pow (10.0, s.dbfs / 20.0);
        for (const auto end = i + (int) std::lround (s.seconds * rate); i < end; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (float) (amplitude * TestSignals::sineAt (1000.0, rate, i)));
    }
    return buffer;
}

// Speech-like phrases with pauses and a quiet stretch, which both gates judge.
juce::AudioBuffer<float> phrasesAndPauses()
{
    const auto samples = (int) (20 * rate);
    const auto speech = PeakSignals::speechLike (samples, rate, 0.8);
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto second = i / (int) rate;
        const auto gain = second % 5 == 4 ? 0.0 : (second >= 12 && second < 16 ? 0.05 : 1.0);
        buffer.setSample (0, i, (float) (gain * speech[(size_t) i]));
        buffer.setSample (1, i, (float) (0.7 * gain * speech[(size_t) i]));
    }
    return buffer;
}

struct Programme
{
    std::string name;
    juce::AudioBuffer<float> audio;
    double expectedIntegrated; // NaN: libebur128's figure only
};

// Feeds the meter and libebur128 in 517-sample blocks; at every 100 ms step
// after the first 3 s, momentary and short-term agree within 0.1 LU, and the
// integrated loudness at the end.
void expectAgreesWithLibebur128 (const Programme& p)
{
    SCOPED_TRACE (p.name);
    OutputMeter meter;
    meter.prepare (rate, 2, 517);
    ReferenceLoudness reference (2, rate);
    const auto step = (int) std::lround (0.1 * rate);
    int fed = 0, compared = 0;
    for (int boundary = step; boundary <= p.audio.getNumSamples(); boundary += step)
    {
        reference.add (p.audio, boundary - step, step);
        for (; fed < boundary;)
        {
            const auto count = std::min (517, boundary - fed);
            meter.process (juce::dsp::AudioBlock<const float> (p.audio).getSubBlock ((size_t) fed, (size_t) count));
            fed += count;
        }
        const auto figures = meter.read();
        if (boundary >= 30 * step)
        {
            if (reference.momentary() > -70.0)
            {
                ASSERT_NEAR (figures.momentaryLufs, reference.momentary(), 0.1) << "at " << boundary;
            }
            if (reference.shortTerm() > -70.0)
            {
                ASSERT_NEAR (figures.shortTermLufs, reference.shortTerm(), 0.1) << "at " << boundary;
            }
            ++compared;
        }
    }
    EXPECT_GT (compared, 10);
    const auto figures = meter.read();
    EXPECT_NEAR (figures.integratedLufs, reference.integrated(), 0.1);
    if (! std::isnan (p.expectedIntegrated))
    {
        EXPECT_NEAR (figures.integratedLufs, p.expectedIntegrated, 0.1);
    }
}
} // namespace

// EBU Tech 3341 cases 1 to 5 (stereo 1 kHz sines), each integrated at -23 or
// -33 LUFS: case 3 and 4 need the relative gate, case 4 the absolute one.
TEST (OutputMeter, Tech3341CasesOneToFive)
{
    const Programme cases[] = {
        { "case 1", steppedSine ({ { 20.0, -23.0 } }), -23.0 },
        { "case 2", steppedSine ({ { 20.0, -33.0 } }), -33.0 },
        { "case 3", steppedSine ({ { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }), -23.0 },
        { "case 4", steppedSine ({ { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }), -23.0 },
        { "case 5", steppedSine ({ { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }), -23.0 },
    };
    for (const auto& c : cases)
        expectAgreesWithLibebur128 (c);
}

// Speech-like phrases with pauses and a quiet stretch: blocks fall to both
// gates and the histogram's bins at the relative gate are judged whole.
TEST (OutputMeter, GatedProgrammeAgreesWithLibebur128)
{
    expectAgreesWithLibebur128 ({ "phrases and pauses", phrasesAndPauses(), std::nan ("") });
}

// True peak against libebur128's (four times oversampled as well) within
// 0.2 dB: tones whose crest lies between samples, a square's ringing, speech.
TEST (OutputMeter, TruePeakAgreesWithLibebur128)
{
    for (auto kind : PeakSignals::all())
        for (const double gainDb : { 0.0, -6.0, -20.0 })
        {
            SCOPED_TRACE (PeakSignals::name (kind) + " at " + std::to_string (gainDb));
            auto audio = PeakSignals::make (kind, 2, (int) rate, rate);
            audio.applyGain ((float) std::pow (10.0, gainDb / 20.0));
            OutputMeter meter;
            meter.prepare (rate, 2, 512);
            for (int start = 0; start < audio.getNumSamples(); start += 512)
                meter.process (juce::dsp::AudioBlock<const float> (audio).getSubBlock ((size_t) start,
                                                                                        (size_t) std::min (512, audio.getNumSamples() - start)));
            EXPECT_NEAR (meter.read().truePeakDbtp, TruePeak::measureDb (audio, rate), 0.2);
        }
}

// A reset from another thread clears the integrated loudness and the true
// peak at once (as read) and they measure afresh from the next block; the
// windows go on. Silence reads as the floor.
TEST (OutputMeter, ResetClearsIntegratedLoudnessAndTruePeak)
{
    OutputMeter meter;
    meter.prepare (rate, 2, 480);
    const auto feed = [&meter] (const juce::AudioBuffer<float>& audio) {
        for (int start = 0; start < audio.getNumSamples(); start += 480)
            meter.process (juce::dsp::AudioBlock<const float> (audio).getSubBlock ((size_t) start, 480));
    };

    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    feed (silence);
    const auto quiet = meter.read();
    EXPECT_EQ (quiet.momentaryLufs, OutputLoudness::floor);
    EXPECT_EQ (quiet.shortTermLufs, OutputLoudness::floor);
    EXPECT_EQ (quiet.integratedLufs, OutputLoudness::floor);
    EXPECT_EQ (quiet.truePeakDbtp, OutputLoudness::floor);

    const auto tone = steppedSine ({ { 4.0, -10.0 } });
    feed (tone);
    const auto loud = meter.read();
    ReferenceLoudness reference (2, rate);
    reference.add (silence, 0, silence.getNumSamples());
    reference.add (tone, 0, tone.getNumSamples());
    EXPECT_NEAR (loud.integratedLufs, reference.integrated(), 0.1); // the blocks at the onset count
    EXPECT_NEAR (loud.truePeakDbtp, -10.0, 0.05);

    std::thread ([&meter] { meter.requestReset(); }).join();
    const auto cleared = meter.read();
    EXPECT_EQ (cleared.integratedLufs, OutputLoudness::floor);
    EXPECT_EQ (cleared.truePeakDbtp, OutputLoudness::floor);
    EXPECT_EQ (cleared.shortTermLufs, loud.shortTermLufs);

    feed (steppedSine ({ { 4.0, -30.0 } }));
    const auto after = meter.read();
    EXPECT_NEAR (after.integratedLufs, -30.0, 0.1);
    EXPECT_NEAR (after.truePeakDbtp, -30.0, 0.05);
}

// Hours of programme cost no memory: the meter allocates nothing after prepare.
TEST (OutputMeter, AllocatesNothingWhileMeasuring)
{
    OutputMeter meter;
    meter.prepare (rate, 2, 512);
    auto audio = PeakSignals::make (PeakSignals::Kind::SpeechLike, 2, 512 * 200, rate);
    ScopedAllocationCounter counter;
    for (int start = 0; start < audio.getNumSamples(); start += 512)
    {
        meter.process (juce::dsp::AudioBlock<const float> (audio).getSubBlock ((size_t) start, 512));
        if (start % 4096 == 0)
            meter.requestReset();
        juce::ignoreUnused (meter.read());
    }
    EXPECT_EQ (counter.getCount(), 0u);
}
