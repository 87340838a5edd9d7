// MATCH and RIDE in the whole plug-in, on a spoken recording, measured with
// an independent meter (libebur128): every preset leaves as loud as the voice
// came in; BYPASS and preset steps keep the level; pauses hold both gains;
// RIDE levels phrases; and the two stages keep the audio path's promises.
#include "parameters/FactoryPresets.h"
#include "AllocationCounter.h"
#include "DemoVocal.h"
#include "ProcessorHarness.h"
#include "ReferenceLoudness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

namespace
{
constexpr double rate = DemoVocal::sampleRate;

int samplesOf (double seconds) { return (int) std::lround (seconds * rate); }

// The demo vocal `loops` times over on both channels, peaking at -6 dBFS as a
// take recorded with headroom would (about -21 LUFS).
juce::AudioBuffer<float> take (int loops)
{
    const auto voice = DemoVocal::read();
    const auto length = voice.getNumSamples();
    const auto gain = 0.5f / voice.getMagnitude (0, 0, length);
    juce::AudioBuffer<float> audio (2, loops * length);
    for (int loop = 0; loop < loops; ++loop)
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, loop * length, voice.getReadPointer (0), length, gain);
    return audio;
}

// Loudness (gated, integrated) of samples [from, to).
double loudness (const juce::AudioBuffer<float>& audio, int from, int to)
{
    ReferenceLoudness meter (audio.getNumChannels(), rate);
    meter.add (audio, from, to - from);
    return meter.integrated();
}

juce::String presetName (const char* text) { return juce::parseXML (text)->getChildElement (0)->getStringAttribute ("name"); }

void applyPreset (ProcessorHarness& h, const char* text) { h.processor.getPreset().applyPreset (*juce::parseXML (text)); }

const char* presetNamed (const juce::String& name)
{
    for (const auto* text : FactoryPresets::texts)
        if (presetName (text) == name)
            return text;
    ADD_FAILURE() << "no factory preset " << name;
    return FactoryPresets::texts[0];
}

// Runs `input` through the processor in blocks of `block` samples; `before`
// is called with each block's first sample before it is processed.
juce::AudioBuffer<float> run (ProcessorHarness& h, const juce::AudioBuffer<float>& input, int block,
                              const std::function<void (int)>& before = {})
{
    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < output.getNumSamples(); start += block)
    {
        if (before)
            before (start);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, std::min (block, output.getNumSamples() - start));
        h.process (view);
    }
    return output;
}
} // namespace

TEST (LoudnessMatch, EveryFactoryPresetLeavesAsLoudAsTheVoiceCame)
{
    const auto input = take (2);
    const auto from = samplesOf (3.0), to = input.getNumSamples();
    const auto inputLufs = loudness (input, from, to);
    for (const auto* text : FactoryPresets::texts)
    {
        SCOPED_TRACE (presetName (text));
        ProcessorHarness off (rate, 512), on (rate, 512);
        applyPreset (off, text);
        applyPreset (on, text);
        on.processor.setLoudnessMatch (true);
        const auto offLufs = loudness (run (off, input, 512), from, to);
        const auto onLufs = loudness (run (on, input, 512), from, to);
        EXPECT_NEAR (onLufs, inputLufs, 0.5) << "off: " << offLufs - inputLufs << " LU";
    }
}

// BYPASS toggled while the voice speaks, both ways: how much louder the
// output is than the input, over the 400 ms before the toggle and the 400 ms
// after it, changes by at most 1 LU (without MATCH: by what the preset adds).
TEST (LoudnessMatch, BypassTogglesAtEqualLoudness)
{
    const auto input = take (3);
    const auto window = samplesOf (0.4);
    // Toggle points where the voice speaks on both sides of the toggle.
    std::vector<int> toggles;
    for (auto at = samplesOf (8.0) / 512 * 512; at + window < input.getNumSamples() && toggles.size() < 4; at += 512)
        if (loudness (input, at - window, at) > -30.0 && loudness (input, at, at + window) > -30.0
            && (toggles.empty() || at - toggles.back() > samplesOf (2.0)))
            toggles.push_back (at);
    ASSERT_EQ (toggles.size(), 4u);

    ProcessorHarness h (rate, 512);
    applyPreset (h, presetNamed ("Full Power"));
    h.processor.setLoudnessMatch (true);
    size_t next = 0;
    const auto output = run (h, input, 512, [&] (int start) {
        if (next < toggles.size() && start == toggles[next])
            h.processor.setBypassSwitch (++next % 2 == 1);
    });
    for (const auto at : toggles)
    {
        SCOPED_TRACE (at / rate);
        const auto before = loudness (output, at - window, at) - loudness (input, at - window, at);
        const auto after = loudness (output, at, at + window) - loudness (input, at, at + window);
        EXPECT_NEAR (after, before, 1.0) << loudness (input, at - window, at) << " " << loudness (input, at, at + window);
    }
}

// A step from a quiet preset to the loudest mid-stream: three seconds later
// the output is within 1 LU of the input's loudness, and the gain, read every
// 10 ms, never moves by more than 0.2 dB from one reading to the next.
TEST (LoudnessMatch, PresetStepSettlesWithinThreeSecondsWithoutSteps)
{
    const auto input = take (3);
    const auto block = samplesOf (0.01);
    const auto step = samplesOf (8.0) / block * block;
    ProcessorHarness h (rate, block);
    applyPreset (h, presetNamed ("Indie rock"));
    h.processor.setLoudnessMatch (true);
    std::vector<float> gains;
    const auto output = run (h, input, block, [&] (int start) {
        gains.push_back (h.processor.getMatchGainDb());
        if (start == step)
            applyPreset (h, presetNamed ("Full Power"));
    });
    double largestMove = 0.0;
    for (size_t i = 1; i < gains.size(); ++i)
        largestMove = std::max (largestMove, (double) std::abs (gains[i] - gains[i - 1]));
    EXPECT_LE (largestMove, 0.2);
    const auto from = step + samplesOf (3.0), to = from + samplesOf (3.0);
    EXPECT_NEAR (loudness (output, from, to), loudness (input, from, to), 1.0)
        << "gain " << gains[(size_t) (step / block)] << " dB before the step, " << gains.back() << " dB at the end";
}

// With MATCH on, Input_Gain drives the chain without changing the output's
// loudness, and Output_Gain trims on top of the match by its own amount.
TEST (LoudnessMatch, InputGainDrivesOutputGainTrims)
{
    const auto input = take (2);
    const auto from = samplesOf (4.0), to = input.getNumSamples();
    const auto inputLufs = loudness (input, from, to);
    struct Case { float inputGainDb, outputGainDb; };
    for (const auto c : { Case { 0.0f, 0.0f }, Case { 9.0f, 0.0f }, Case { -9.0f, 0.0f }, Case { 0.0f, -6.0f }, Case { 6.0f, 4.0f } })
    {
        SCOPED_TRACE (juce::String (c.inputGainDb) + " dB in, " + juce::String (c.outputGainDb) + " dB out");
        ProcessorHarness h (rate, 512);
        applyPreset (h, presetNamed ("MPB Female"));
        h.value<inputGainIndex>().setPlainValueAndNotify (c.inputGainDb, true);
        h.value<outputGainIndex>().setPlainValueAndNotify (c.outputGainDb, true);
        h.processor.setLoudnessMatch (true);
        EXPECT_NEAR (loudness (run (h, input, 512), from, to), inputLufs + c.outputGainDb, 0.5);
    }
}

namespace
{
// Phrases of the demo vocal, each a different stretch of it brought to a
// loudness (by the independent meter), with room tone between them.
class Take
{
public:
    Take& phrase (double lufs, double seconds)
    {
        const auto length = samplesOf (seconds);
        juce::AudioBuffer<float> piece (2, length);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                piece.setSample (ch, i, voice.getSample (0, (voiceAt + i) % voice.getNumSamples()));
        voiceAt += length;
        ReferenceLoudness meter (2, rate);
        meter.add (piece, 0, length);
        piece.applyGain ((float) std::pow (10.0, (lufs - meter.integrated()) / 20.0));
        return append (piece);
    }

    // Noise at -60 dBFS RMS.
    Take& roomTone (double seconds)
    {
        juce::AudioBuffer<float> piece (2, samplesOf (seconds));
        TestSignals::fillNoise (piece, random, (float) (std::sqrt (3.0) * 0.001));
        return append (piece);
    }

    juce::AudioBuffer<float> audio;
    std::vector<int> starts; // where each piece starts

private:
    Take& append (const juce::AudioBuffer<float>& piece)
    {
        const auto at = audio.getNumSamples();
        starts.push_back (at);
        audio.setSize (2, at + piece.getNumSamples(), true);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, at, piece, ch, 0, piece.getNumSamples());
        return *this;
    }

    juce::AudioBuffer<float> voice = DemoVocal::read();
    int voiceAt = 0;
    std::mt19937 random { 11 };
};
} // namespace

// Five seconds of room tone between two phrases (the preset's reverb and
// echo ringing into it): both gains end the pause within 1 dB of where they
// started it.
TEST (LoudnessMatch, BothGainsHoldThroughAPause)
{
    Take t;
    t.phrase (-21.0, 6.0).roomTone (5.0).phrase (-21.0, 3.0);
    ProcessorHarness h (rate, 512);
    applyPreset (h, presetNamed ("Female Super Spacial"));
    h.processor.setLoudnessMatch (true);
    h.processor.setRideTarget (-16.0f);
    const auto pause = t.starts[1] / 512 * 512, resume = t.starts[2] / 512 * 512;
    float matchAtPause = 0.0f, rideAtPause = 0.0f;
    run (h, t.audio, 512, [&] (int start) {
        if (start == pause)
        {
            matchAtPause = h.processor.getMatchGainDb();
            rideAtPause = h.processor.getRideGainDb();
        }
        if (start == resume)
        {
            EXPECT_NEAR (h.processor.getMatchGainDb(), matchAtPause, 1.0);
            EXPECT_NEAR (h.processor.getRideGainDb(), rideAtPause, 1.0);
        }
    });
    EXPECT_NE (matchAtPause, 0.0f);
    EXPECT_GT (rideAtPause, 2.0f);
}

// Four phrases at -30, -12, -24 and -18 LUFS through a preset, after a
// phrase to settle on: with RIDE on (target -18) their last two seconds
// leave within 4 LU of each other; off, they keep their 18 LU spread. With
// MATCH on too, each leaves near RIDE's target: MATCH keeps what RIDE
// levelled and takes out what the preset adds (it lags RIDE's 18 dB moves
// by a second or so, as the compressors react to them, so within 3.5 LU).
TEST (LoudnessMatch, RideLevelsPhrasesThroughAPreset)
{
    Take t;
    t.phrase (-21.0, 4.0).roomTone (1.0);
    for (const auto lufs : { -30.0, -12.0, -24.0, -18.0 })
        t.phrase (lufs, 3.0).roomTone (1.0);
    struct Case { std::optional<float> ride; bool match; double lowestSpread, highestSpread; };
    for (const auto c : { Case { std::nullopt, false, 15.0, 21.0 }, Case { -18.0f, false, 0.0, 4.0 }, Case { -18.0f, true, 0.0, 5.0 } })
    {
        SCOPED_TRACE (juce::String ("RIDE ") + (c.ride ? "on" : "off") + ", MATCH " + (c.match ? "on" : "off"));
        ProcessorHarness h (rate, 512);
        applyPreset (h, presetNamed ("MPB Female"));
        h.processor.setRideTarget (c.ride);
        h.processor.setLoudnessMatch (c.match);
        const auto output = run (h, t.audio, 512);
        double lowest = 1.0e9, highest = -1.0e9;
        for (size_t p = 2; p < 10; p += 2)
        {
            const auto phraseEnd = t.starts[p + 1];
            const auto lufs = loudness (output, phraseEnd - samplesOf (2.0), phraseEnd);
            lowest = std::min (lowest, lufs);
            highest = std::max (highest, lufs);
            if (c.match)
            {
                EXPECT_NEAR (lufs, -18.0, 3.5) << "phrase " << p / 2;
            }
        }
        EXPECT_GE (highest - lowest, c.lowestSpread);
        EXPECT_LE (highest - lowest, c.highestSpread);
    }
}

// With both on: no allocation on the audio thread while the switches, the
// target and the parameters move; silence in gives silence out; a block of
// NaN and infinities leaves the gains finite and the sound recovers.
TEST (LoudnessMatch, StagesKeepTheAudioPathsPromises)
{
    ProcessorHarness h (rate, 512);
    h.processor.setLoudnessMatch (true);
    h.processor.setRideTarget (-18.0f);
    auto silence = juce::AudioBuffer<float> (2, 512);
    for (int block = 0; block < 100; ++block)
    {
        silence.clear();
        h.process (silence);
        ASSERT_EQ (silence.getMagnitude (0, 512), 0.0f) << block;
    }

    const auto input = take (1);
    std::size_t allocations = 1;
    std::thread audio ([&] {
        ScopedAllocationCounter counter;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 300; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, (block * 512) % (input.getNumSamples() - 512), 512);
            if (block % 40 == 39)
                h.processor.setLoudnessMatch (! h.processor.isLoudnessMatchOn());
            if (block % 50 == 49)
                h.processor.setRideTarget (h.processor.getRideTarget() ? std::nullopt : std::optional<float> (-20.0f));
            h.parameter (block % 11).setValue (0.4f);
            if (block == 150)
                for (int i = 0; i < 512; i += 7)
                    buffer.setSample (i % 2, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
            h.process (buffer);
        }
        allocations = counter.getCount();
    });
    audio.join();
    EXPECT_EQ (allocations, 0u);

    h.processor.setLoudnessMatch (true);
    h.processor.setRideTarget (-18.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, block * 512 % (input.getNumSamples() - 512), 512);
        h.process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << block;
    }
    EXPECT_TRUE (std::isfinite (h.processor.getMatchGainDb()));
    EXPECT_TRUE (std::isfinite (h.processor.getRideGainDb()));
    EXPECT_GT (buffer.getMagnitude (0, 512) + h.processor.getOutputLevel(), 0.0f);
}

// Hosts prepare again when playback starts or the block size changes: both
// gains carry over instead of starting again from 0 dB (which would jump by
// the whole match), and go on from there.
TEST (LoudnessMatch, GainsCarryOverARepreparation)
{
    auto input = take (2);
    input.applyGain (0.25f); // quiet, so RIDE lifts it
    const auto half = input.getNumSamples() / 2 / 512 * 512;
    ProcessorHarness h (rate, 512);
    applyPreset (h, presetNamed ("Full Power"));
    h.processor.setLoudnessMatch (true);
    h.processor.setRideTarget (-18.0f);
    juce::AudioBuffer<float> first (input);
    first.setSize (2, half, true);
    run (h, first, 512);
    const auto match = h.processor.getMatchGainDb(), ride = h.processor.getRideGainDb();
    ASSERT_LT (match, -6.0f);
    ASSERT_GT (ride, 3.0f);

    h.processor.prepareToPlay (rate, 256);
    juce::AudioBuffer<float> next (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        next.copyFrom (ch, 0, input, ch, half, 256);
    h.process (next);
    EXPECT_NEAR (h.processor.getMatchGainDb(), match, 0.2);
    EXPECT_NEAR (h.processor.getRideGainDb(), ride, 0.2);
}
