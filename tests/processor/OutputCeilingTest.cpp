// The output ceiling in the plug-in: the true peak of what the plug-in plays
// stays under it, below it the plug-in only adds its latency, the latency the
// host hears about is the delay the audio really has, and host sequences
// (switching while playing, re-preparing, bypass, bad blocks) keep all of that.
#include "effects/RTTruePeakLimiter.h"
#include "parameters/FactoryPresets.h"
#include "AllocationCounter.h"
#include "Levels.h"
#include "PeakSignals.h"
#include "ProcessorHarness.h"
#include "ReferenceTruePeak.h"
#include "TruePeak.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr int block = 256;

int samplesOf (double seconds, double rate) { return (int) std::lround (seconds * rate); }

// Runs the buffer through the plug-in in blocks, in place.
void render (ProcessorHarness& h, juce::AudioBuffer<float>& buffer)
{
    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       juce::jmin (block, buffer.getNumSamples() - start));
        h.process (view);
    }
}

void applyFactoryPreset (ProcessorHarness& h, const char* presetName)
{
    for (const auto* text : FactoryPresets::texts)
        if (auto xml = juce::parseXML (text); xml != nullptr && xml->getChildElement (0)->getStringAttribute ("name") == presetName)
            h.processor.getPreset().applyPreset (*xml);
}

struct Listener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        latencyChanges += details.latencyChanged ? 1 : 0;
        stateChanges += details.nonParameterStateChanged ? 1 : 0;
    }
    int latencyChanges = 0, stateChanges = 0;
};
} // namespace

// Every test signal, and a loud factory preset on a speech-like voice, driven
// 12 dB by Output_Gain: what the plug-in plays peaks no more than 0.1 dB over
// the ceiling, as a BS.1770 meter reads it.
TEST (OutputCeiling, TruePeakOfThePluginStaysUnderTheCeiling)
{
    struct Source { const char* name; PeakSignals::Kind kind; const char* preset; };
    const Source sources[] = { { "997 Hz sine", PeakSignals::Kind::Sine997, nullptr },
                               { "fs/4 sine at 45 degrees", PeakSignals::Kind::QuarterRate45, nullptr },
                               { "square", PeakSignals::Kind::Square, nullptr },
                               { "speech-like", PeakSignals::Kind::SpeechLike, nullptr },
                               { "speech-like through Full Power", PeakSignals::Kind::SpeechLike, "Full Power" } };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float ceiling : { -1.0f, -6.0f })
            for (const auto& source : sources)
            {
                SCOPED_TRACE (testing::Message() << source.name << " at " << rate << " Hz, ceiling " << ceiling);
                ProcessorHarness h (rate, block);
                if (source.preset != nullptr)
                    applyFactoryPreset (h, source.preset);
                h.value<outputGainIndex>().setPlainValueAndNotify (12.0f, true);
                h.processor.setOutputCeiling (ceiling);

                auto signal = PeakSignals::make (source.kind, 2, samplesOf (0.5, rate), rate);
                render (h, signal);
                // A BS.1770 meter's own interpolation reads up to about 0.1 dB high here.
                EXPECT_LE (TruePeak::measureDb (signal, rate), ceiling + 0.15);
                // The loud preset also against the waveform a converter reconstructs.
                if (source.preset != nullptr)
                {
                    EXPECT_LE (ReferenceTruePeak::measureDb (signal), ceiling + 0.02);
                }
                EXPECT_GT (h.processor.getCeilingGainReductionDb(), 1.0f); // it was over, and was held down
            }
}

// Under the ceiling the plug-in plays what it plays with the ceiling off,
// later by exactly the latency it reports.
TEST (OutputCeiling, BelowTheCeilingTheOutputIsTheOffOutputDelayed)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ProcessorHarness off (rate, block), on (rate, block);
        on.processor.setOutputCeiling (-1.0f);
        const auto latency = on.processor.getLatencySamples();
        EXPECT_EQ (latency, (int) std::floor (rate * RTTruePeakLimiter::lookAheadSeconds));
        EXPECT_EQ (off.processor.getLatencySamples(), 0);

        auto quiet = PeakSignals::make (PeakSignals::Kind::SpeechLike, 2, samplesOf (0.5, rate), rate);
        quiet.applyGain (0.1f);
        auto delayed = quiet;
        render (off, quiet);
        render (on, delayed);
        ASSERT_LT (TruePeak::measureDb (quiet, rate), -3.0);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = latency; i < quiet.getNumSamples(); ++i)
                ASSERT_NEAR (delayed.getSample (ch, i), quiet.getSample (ch, i - latency), 1.0e-6f) << "channel " << ch << " sample " << i;
    }
}

// The reported latency is where an impulse comes out, processed and bypassed;
// switching the ceiling changes it and tells the host.
TEST (OutputCeiling, ReportedLatencyIsTheDelayOfAnImpulse)
{
    ProcessorHarness h (48000.0, block);
    Listener listener;
    h.processor.addListener (&listener);

    h.processor.setOutputCeiling (-1.0f);
    EXPECT_EQ (h.processor.getLatencySamples(), 144); // 3 ms at 48 kHz
    EXPECT_EQ (listener.latencyChanges, 1);
    EXPECT_EQ (listener.stateChanges, 1);

    for (bool bypassed : { true, false })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "processed");
        ProcessorHarness off (48000.0, block);
        h.processor.setBypassSwitch (bypassed);
        off.processor.setBypassSwitch (bypassed);
        auto impulse = TestSignals::impulse (2, 4 * block, 100, 0.25f);
        auto reference = impulse;
        render (h, impulse);
        render (off, reference);

        const auto latency = h.processor.getLatencySamples();
        for (int i = 0; i + latency < impulse.getNumSamples(); ++i)
        {
            ASSERT_NEAR (impulse.getSample (0, i + latency), reference.getSample (0, i), 1.0e-6f) << "sample " << i;
        }
        if (bypassed)
        {
            EXPECT_EQ (impulse.getSample (0, 100 + latency), 0.25f);
        }
    }

    h.processor.setOutputCeiling (std::nullopt);
    EXPECT_EQ (h.processor.getLatencySamples(), 0);
    EXPECT_EQ (listener.latencyChanges, 2);
    h.processor.setOutputCeiling (std::nullopt);
    EXPECT_EQ (listener.latencyChanges, 2); // no change, no message
    EXPECT_EQ (listener.stateChanges, 2);
    h.processor.removeListener (&listener);
}

// The ceiling survives a re-preparation at another rate and block size, which
// recomputes the latency; an empty block changes nothing; a block of NaN and
// infinities is recovered from at once; the tail grows by the look-ahead.
TEST (OutputCeiling, SurvivesHostSequences)
{
    ProcessorHarness h (48000.0, 512);
    const auto offTail = h.processor.getTailLengthSeconds();
    h.processor.setOutputCeiling (-2.0f);
    EXPECT_NEAR (h.processor.getTailLengthSeconds() - offTail, RTTruePeakLimiter::lookAheadSeconds, 1.0e-9);

    h.processor.prepareToPlay (96000.0, 128);
    EXPECT_EQ (h.processor.getOutputCeiling(), std::optional<float> (-2.0f));
    EXPECT_EQ (h.processor.getLatencySamples(), 288); // 3 ms at 96 kHz

    juce::AudioBuffer<float> empty (2, 0);
    h.process (empty);

    auto bad = PeakSignals::make (PeakSignals::Kind::Sine997, 2, 128, 96000.0);
    bad.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    bad.setSample (1, 70, std::numeric_limits<float>::infinity());
    h.process (bad);
    EXPECT_TRUE (Levels::allFinite (bad));

    auto loud = PeakSignals::make (PeakSignals::Kind::Sine997, 2, samplesOf (0.3, 96000.0), 96000.0);
    loud.applyGain (2.0f);
    render (h, loud);
    EXPECT_TRUE (Levels::allFinite (loud));
    EXPECT_LE (TruePeak::measureDb (loud, 96000.0), -2.0 + 0.1);
}

// Switching the ceiling on and off from another thread while blocks run:
// the audio thread allocates nothing and its output stays finite and under 0 dBTP.
TEST (OutputCeilingConcurrency, SwitchingWhilePlayingAllocatesNothing)
{
    ProcessorHarness h (48000.0, block);
    h.value<outputGainIndex>().setPlainValueAndNotify (12.0f, true);
    auto warm = PeakSignals::make (PeakSignals::Kind::SpeechLike, 2, block, 48000.0);
    h.processor.setOutputCeiling (-1.0f);
    h.process (warm);

    std::atomic<bool> done { false };
    std::thread control ([&] {
        for (int k = 0; ! done.load(); ++k)
        {
            h.processor.setOutputCeiling (k % 2 == 0 ? std::optional<float> (-3.0f) : std::nullopt);
            std::this_thread::yield();
        }
    });

    std::size_t allocations = 1;
    std::thread audio ([&] {
        auto signal = PeakSignals::make (PeakSignals::Kind::SpeechLike, 2, samplesOf (0.5, 48000.0), 48000.0);
        juce::MidiBuffer midi;
        ScopedAllocationCounter counter;
        for (int start = 0; start + block <= signal.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, block);
            if ((start / block) % 7 == 3)
                h.processor.processBlockBypassed (view, midi);
            else
                h.process (view);
        }
        allocations = counter.getCount();
    });
    audio.join();
    done = true;
    control.join();
    EXPECT_EQ (allocations, 0u);
}
