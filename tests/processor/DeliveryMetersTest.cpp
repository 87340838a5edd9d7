// The processor's delivery meters: loudness and true peak of what the host
// receives (processed and bypassed), reset by the host's transport, and the
// gain reduction of each dynamics stage as published to other threads.
#include "parameters/FactoryPresets.h"
#include "AllocationCounter.h"
#include "PeakSignals.h"
#include "ProcessorHarness.h"
#include "ReferenceLoudness.h"
#include "TruePeak.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

void applyFactoryPreset (ProcessorHarness& h, const char* presetName)
{
    for (const auto* text : FactoryPresets::texts)
        if (auto xml = juce::parseXML (text); xml != nullptr && xml->getChildElement (0)->getStringAttribute ("name") == presetName)
            h.processor.getPreset().applyPreset (*xml);
}

// Runs the buffer through the plug-in in blocks, in place; `afterEach` sees
// the processor after every block.
template <typename AfterEach>
void render (ProcessorHarness& h, juce::AudioBuffer<float>& buffer, AfterEach&& afterEach)
{
    for (int start = 0; start + block <= buffer.getNumSamples(); start += block)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, block);
        h.process (view);
        afterEach();
    }
}

void render (ProcessorHarness& h, juce::AudioBuffer<float>& buffer)
{
    render (h, buffer, [] {});
}

juce::AudioBuffer<float> speech (double seconds, float gain = 1.0f)
{
    auto audio = PeakSignals::make (PeakSignals::Kind::SpeechLike, 2, (int) std::lround (seconds * rate) / block * block, rate);
    audio.applyGain (gain);
    return audio;
}

juce::AudioBuffer<float> tone (double seconds, float amplitude)
{
    juce::AudioBuffer<float> audio (2, (int) std::lround (seconds * rate) / block * block);
    TestSignals::fillSinePrecise (audio, 1000.0, rate, amplitude);
    return audio;
}

struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reports)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

    bool reports = true, playing = false;
};
} // namespace

// A loud factory preset driven 12 dB, with the ceiling off and on, and the
// plug-in bypassed: integrated loudness within 0.1 LU and true peak within
// 0.2 dB of libebur128 on the audio the host received.
TEST (DeliveryMeters, OutputLoudnessIsWhatTheHostReceives)
{
    struct Case
    {
        const char* name;
        bool ceiling, bypassed;
    };
    for (const auto& c : { Case { "Full Power driven", false, false }, Case { "Full Power driven, ceiling -1", true, false },
                           Case { "bypassed", false, true } })
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h (rate, block);
        applyFactoryPreset (h, "Full Power");
        h.value<outputGainIndex>().setPlainValueAndNotify (12.0f, true);
        if (c.ceiling)
            h.processor.setOutputCeiling (-1.0f);
        h.processor.setBypassSwitch (c.bypassed);

        auto audio = speech (10.0);
        render (h, audio);

        ReferenceLoudness reference (2, rate);
        reference.add (audio, 0, audio.getNumSamples());
        const auto figures = h.processor.getOutputLoudness();
        EXPECT_NEAR (figures.integratedLufs, reference.integrated(), 0.1);
        EXPECT_NEAR (figures.truePeakDbtp, TruePeak::measureDb (audio, rate), 0.2);
        EXPECT_GT (figures.integratedLufs, -30.0);
        if (! c.bypassed)
        {
            EXPECT_GT (figures.truePeakDbtp, c.ceiling ? -1.5f : 0.0f);
        }
    }
}

// The host's transport starting from stopped clears integrated loudness and
// true peak, as the reset does; going on playing, a host that reports no
// position or no play head at all, and the first report being "playing" do not.
TEST (DeliveryMeters, TransportStartFromStoppedResets)
{
    struct Case
    {
        const char* name;
        bool hasPlayHead, reports, playingBefore, resets;
    };
    const Case cases[] = {
        { "stopped, then playing", true, true, false, true },
        { "playing all along", true, true, true, false },
        { "no position reported", true, false, false, false },
        { "no play head", false, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h (rate, block);
        FakePlayHead head;
        head.reports = c.reports;
        head.playing = c.playingBefore;
        if (c.hasPlayHead)
            h.processor.setPlayHead (&head);

        auto loud = tone (2.0, 0.5f);
        render (h, loud);
        // The reverb and the echoes ring out before the take starts.
        auto silence = tone (4.0, 0.0f);
        render (h, silence);
        const auto before = h.processor.getOutputLoudness();
        ASSERT_GT (before.truePeakDbtp, -10.0f);

        head.playing = true;
        auto quiet = tone (2.0, 0.01f);
        render (h, quiet);
        const auto after = h.processor.getOutputLoudness();
        if (c.resets)
        {
            EXPECT_LT (after.truePeakDbtp, before.truePeakDbtp - 20.0f);
            EXPECT_LT (after.integratedLufs, before.integratedLufs - 20.0f);
        }
        else
        {
            EXPECT_EQ (after.truePeakDbtp, before.truePeakDbtp);
            EXPECT_NEAR (after.integratedLufs, before.integratedLufs, 0.5);
        }
        h.processor.setPlayHead (nullptr);
    }
}

// The published reductions are the stages' own after every block; each stage
// works on loud speech; silence from the start and the bypassed plug-in read 0.
TEST (DeliveryMeters, GainReductionsAreTheStagesOwnAndZeroWhenIdle)
{
    ProcessorHarness h (rate, block);
    h.value<powerIndex>().setPlainValueAndNotify (1.0f, true);
    h.value<deEssIndex>().setPlainValueAndNotify (1.0f, true);
    h.value<outputGainIndex>().setPlainValueAndNotify (12.0f, true);
    h.processor.setOutputCeiling (-1.0f);
    auto& chain = h.processor.getChain();

    juce::AudioBuffer<float> silence (2, 48000 / block * block);
    silence.clear();
    render (h, silence, [&h] {
        const auto r = h.processor.getGainReductions();
        ASSERT_EQ (r.compressorDb, 0.0f);
        ASSERT_EQ (r.deEsserDb, 0.0f);
        ASSERT_EQ (r.limiterDb, 0.0f);
        ASSERT_EQ (r.ceilingDb, 0.0f);
    });

    Processor::GainReductions largest;
    auto audio = speech (3.0);
    render (h, audio, [&] {
        const auto r = h.processor.getGainReductions();
        ASSERT_EQ (r.compressorDb, chain.compressor().getBlockReductionDb());
        ASSERT_EQ (r.deEsserDb, chain.deEsser().getCompressor (1).getBlockReductionDb());
        ASSERT_EQ (r.limiterDb, chain.limiter().getBlockReductionDb());
        ASSERT_EQ (r.ceilingDb, h.processor.getCeilingGainReductionDb());
        largest.compressorDb = std::max (largest.compressorDb, r.compressorDb);
        largest.deEsserDb = std::max (largest.deEsserDb, r.deEsserDb);
        largest.limiterDb = std::max (largest.limiterDb, r.limiterDb);
        largest.ceilingDb = std::max (largest.ceilingDb, r.ceilingDb);
    });
    EXPECT_GT (largest.compressorDb, 0.5f);
    EXPECT_GT (largest.deEsserDb, 1.0f);
    EXPECT_GT (largest.limiterDb, 1.0f);
    EXPECT_GT (largest.ceilingDb, 0.1f);

    h.processor.setBypassSwitch (true);
    auto more = speech (0.5);
    render (h, more, [&h] {
        const auto r = h.processor.getGainReductions();
        ASSERT_EQ (r.compressorDb, 0.0f);
        ASSERT_EQ (r.deEsserDb, 0.0f);
        ASSERT_EQ (r.limiterDb, 0.0f);
    });
}

// With the meters running, the play head asked every block and the figures
// read between blocks, the audio thread allocates nothing.
TEST (DeliveryMeters, AllocateNothingOnTheAudioThread)
{
    ProcessorHarness h (rate, block);
    applyFactoryPreset (h, "Full Power");
    h.processor.setOutputCeiling (-1.0f);
    FakePlayHead head;
    h.processor.setPlayHead (&head);
    auto warmUp = speech (0.5);
    render (h, warmUp);

    auto audio = speech (3.0);
    ScopedAllocationCounter counter;
    int blocks = 0;
    render (h, audio, [&] {
        head.playing = (++blocks / 50) % 2 == 1; // starts and stops the transport
        if (blocks % 100 == 0)
            h.processor.resetOutputMeter();
        juce::ignoreUnused (h.processor.getOutputLoudness(), h.processor.getGainReductions());
    });
    h.processor.setBypassSwitch (true);
    render (h, audio);
    EXPECT_EQ (counter.getCount(), 0u);
    h.processor.setPlayHead (nullptr);
}

// The editor's thread reads every figure and asks for resets while the audio
// thread plays: the values it reads are always whole and in range.
TEST (DeliveryMetersConcurrency, ReadAndResetWhileProcessing)
{
    ProcessorHarness h (rate, block);
    h.value<powerIndex>().setPlainValueAndNotify (1.0f, true);
    h.processor.setOutputCeiling (-1.0f);
    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    std::thread editor ([&] {
        while (! done.load())
        {
            const auto figures = h.processor.getOutputLoudness();
            const auto reductions = h.processor.getGainReductions();
            const bool inRange = figures.truePeakDbtp >= OutputLoudness::floor && figures.truePeakDbtp < 20.0f
                              && figures.integratedLufs >= OutputLoudness::floor && figures.integratedLufs < 20.0f
                              && std::isfinite (reductions.compressorDb) && std::isfinite (reductions.limiterDb);
            if (! inRange)
                ADD_FAILURE() << figures.truePeakDbtp << " " << figures.integratedLufs;
            if (reads.fetch_add (1) % 64 == 0)
                h.processor.resetOutputMeter();
        }
    });
    auto audio = speech (2.0);
    render (h, audio);
    done = true;
    editor.join();
    EXPECT_GT (reads.load(), 0);
}
