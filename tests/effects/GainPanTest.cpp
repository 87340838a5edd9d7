/*
 * Tests the gain and pan stages. Each test feeds them a StereoSignal: a buffer filled with
 * non-zero values and kept alongside an untouched copy. Its gainAt divides output by input, which
 * reads back the gain applied to any sample. The cases cover gain scaling and non-replacing
 * length, the pan rule, the 0.05 s ramp, mono duplication, pass-through for layouts the pan cannot
 * handle, and NaN pan values.
 */
#include "effects/RTGain.h"
#include "effects/RTPan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct StereoSignal
{
    // Every value is at least 0.5, so gainAt never divides by zero, and each sample differs in
    // both position and channel. buffer is declared before block and block before context, so each
    // is built from an already constructed member.
    explicit StereoSignal (int samples, int channels = 2) : buffer (channels, samples), block (buffer), context (block, nullptr)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, 0.5f + 0.001f * (float) i + 0.25f * (float) ch);
        original.makeCopyOf (buffer);
    }

    float gainAt (int ch, int i) const { return buffer.getSample (ch, i) / original.getSample (ch, i); }

    juce::AudioBuffer<float> buffer, original;
    juce::dsp::AudioBlock<float> block;
    FXContext context;
};

void preparePan (RTPan& pan, double rate)
{
    pan.sampleRate = (float) rate;
    pan.prepare ({ rate, 512, 2 });
}
} // namespace

TEST (Gain, ScalesEveryChannelAndTheNonReplacingFormWritesOnlyTheCommonLength)
{
    RTGain gain;
    // Index 3 reads the gain, and index 7 sets it below. The gain is read and written whatever
    // index is passed.
    EXPECT_EQ (gain.getParameter (3), 1.0f);
    gain.setParameter (7, 0.0f);
    StereoSignal silenced (32);
    gain.process (silenced.context);
    EXPECT_EQ (silenced.buffer.getMagnitude (0, 32), 0.0f);

    gain.setParameter (0, 1.5f);
    StereoSignal in (32);
    juce::AudioBuffer<float> out (2, 20);
    out.clear();
    out.setSample (1, 19, 9.0f);
    // The output block covers 16 of the 20 samples and the input has 32. Only the first 16 samples
    // are written, and the 9 at sample 19 must survive.
    auto shorter = juce::dsp::AudioBlock<float> (out).getSubBlock (0, 16);
    gain.process (FXContextNonReplacing (in.block, shorter));
    EXPECT_FLOAT_EQ (out.getSample (1, 15), 1.5f * in.original.getSample (1, 15));
    EXPECT_EQ (out.getSample (1, 16), 0.0f);
    EXPECT_EQ (out.getSample (1, 19), 9.0f);
    EXPECT_EQ (gain.getNumParameters(), 1);
}

TEST (Pan, BalancedRuleKeepsTheNearSideAndLowersTheFarSide)
{
    // Pan set before prepare: the ramps start at their targets.
    struct Case { float pan; float left, right; };
    // Under this rule the far side loses |pan| and the near side stays at 1. For example, -0.14
    // gives right 0.86 and 0.5 gives left 0.5. A pan of 3.0 acts like 1.0.
    for (auto c : { Case { -1.0f, 1.0f, 0.0f }, Case { 0.0f, 1.0f, 1.0f }, Case { 0.5f, 0.5f, 1.0f },
                    Case { -0.14f, 1.0f, 0.86f }, Case { 3.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (c.pan);
        RTPan pan;
        // The pan is set through index 2 and read back through index 0, so any index addresses it.
        pan.setParameter (2, c.pan);
        preparePan (pan, 48000.0);
        StereoSignal s (64);
        pan.process (s.context);
        EXPECT_EQ (pan.getParameter (0), c.pan); // stored unclamped
        for (int i : { 0, 63 })
        {
            EXPECT_NEAR (s.gainAt (0, i), c.left, 1e-6f);
            EXPECT_NEAR (s.gainAt (1, i), c.right, 1e-6f);
        }
    }
}

TEST (Pan, GainChangesRampLinearlyOverFiveHundredthsOfASecond)
{
    struct Case { double rate; int rampSamples; };
    // 0.05 × 22050 = 1102.5, which is floored to 1102.
    for (auto c : { Case { 48000.0, 2400 }, Case { 22050.0, 1102 } }) // floor(0.05 x rate)
    {
        SCOPED_TRACE (c.rate);
        RTPan pan;
        preparePan (pan, c.rate);
        pan.setParameter (0, -1.0f); // right falls from 1 to 0, left stays 1
        StereoSignal s (c.rampSamples + 50);
        pan.process (s.context);
        for (int i : { 0, 1, c.rampSamples / 2, c.rampSamples - 2, c.rampSamples - 1, c.rampSamples + 49 })
        {
            // The gain moves one ramp step per sample, starting with the first sample. At 48 kHz,
            // sample 0 is 1 - 1/2400 ≈ 0.99958, sample 2399 reaches 0, and it stays 0 afterwards.
            const auto expectedRight = 1.0 - std::min (i + 1, c.rampSamples) / (double) c.rampSamples;
            EXPECT_NEAR (s.gainAt (1, i), expectedRight, 1e-4) << "sample " << i;
            EXPECT_NEAR (s.gainAt (0, i), 1.0f, 1e-6f);
        }
    }
}

TEST (Pan, MonoInputIsDuplicatedBeforePanning)
{
    RTPan pan;
    pan.setParameter (0, 0.5f);
    preparePan (pan, 44100.0);
    StereoSignal mono (16, 1);
    juce::AudioBuffer<float> out (2, 16);
    out.clear();
    juce::dsp::AudioBlock<float> outBlock (out);
    pan.process (FXContextNonReplacing (mono.block, outBlock));
    // Pan 0.5 lowers the left side to half and keeps the right at full, applied to the one input
    // channel copied to both outputs.
    EXPECT_FLOAT_EQ (out.getSample (0, 7), 0.5f * mono.original.getSample (0, 7));
    EXPECT_FLOAT_EQ (out.getSample (1, 7), mono.original.getSample (0, 7));
}

// A layout the pan cannot pan passes the input unchanged, as in place: the
// non-replacing form writes the common channels (unpanned) and never leaves
// the output's earlier contents behind.
TEST (Pan, UnsupportedLayoutsPassTheInputUnchanged)
{
    RTPan pan;
    pan.setParameter (0, 1.0f);
    preparePan (pan, 48000.0);

    const auto passesThrough = [&] (int inputChannels, int outputChannels) {
        SCOPED_TRACE (std::to_string (inputChannels) + " in, " + std::to_string (outputChannels) + " out");
        StereoSignal in (16, inputChannels);
        juce::AudioBuffer<float> out (outputChannels, 16);
        for (int ch = 0; ch < outputChannels; ++ch)
            juce::FloatVectorOperations::fill (out.getWritePointer (ch), 7.0f, 16); // stale memory
        juce::dsp::AudioBlock<float> outBlock (out);
        pan.process (FXContextNonReplacing (in.block, outBlock));
        for (int ch = 0; ch < juce::jmin (inputChannels, outputChannels); ++ch)
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ (out.getSample (ch, i), in.original.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    };
    // The layouts are three inputs into stereo, stereo into mono, and mono into mono. Each has
    // only its common channels checked.
    passesThrough (3, 2);
    passesThrough (2, 1);
    passesThrough (1, 1);

    StereoSignal monoInPlace (16, 1);
    pan.process (monoInPlace.context);
    EXPECT_EQ (monoInPlace.buffer.getSample (0, 9), monoInPlace.original.getSample (0, 9));
}

TEST (Pan, NaNPanCountsAsTheCentre)
{
    RTPan pan;
    // A NaN pan leaves both sides at gain 1, the same as a pan of 0.
    pan.setParameter (0, std::nanf (""));
    preparePan (pan, 48000.0);
    StereoSignal s (8);
    pan.process (s.context);
    EXPECT_FLOAT_EQ (s.gainAt (0, 4), 1.0f);
    EXPECT_FLOAT_EQ (s.gainAt (1, 4), 1.0f);
}
