/*
 * Builds a prepared processor harness and checks how the vocal chain inside it turns the
 * processor's parameter values into stage settings. It covers the defaults on each stage, the
 * switch-off points of reverb and de-esser, out-of-range host values, the gender switch, output
 * gain and the reported tail length. Each test changes a value through the harness with
 * setPlainValueAndNotify and reads the stage straight after, so every expectation must hold once
 * that call returns.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using C = Compressors::Common;

struct PreparedChain : ProcessorHarness
{
    VocalProcessChain& chain() { return processor.getChain(); }
    // The tests read a stage's frequency from parameter slot 0 and a shelf's gain from slot 3, so
    // a change in either slot is made only here.
    float frequency (FX& stage) { return stage.getParameter (0); }
    float shelfGain (FX& bandShelf) { return bandShelf.getParameter (3); }
};
} // namespace

TEST (VocalProcessChain, DefaultsMapOntoEveryStage)
{
    PreparedChain h;
    auto& c = h.chain();

    EXPECT_FLOAT_EQ (h.frequency (c.inputHighPass()), 70.0f);
    EXPECT_FLOAT_EQ (c.inputHighPass().getParameter (1), 10.0f);
    EXPECT_NEAR (c.compressor().getParameter (C::slopeIndex), 0.1945f, 1e-6f);
    EXPECT_NEAR (c.compressor().getParameter (C::outputGainIndex), 2.1f, 1e-5f);
    EXPECT_FLOAT_EQ (c.compressor().getParameter (C::thresholdIndex), -10.0f);

    const float cutFrequencies[] = { 150.0f, 250.0f, 350.0f };
    // The three cuts are stages 2, 3 and 4, reached by position; each has its own frequency but
    // the same gain and the same parameter 2.
    FX* cuts[] = { &c.get<2>(), &c.get<3>(), &c.get<4>() };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (h.frequency (*cuts[i]), cutFrequencies[i]);
        EXPECT_NEAR (h.shelfGain (*cuts[i]), -2.25f, 1e-5f);
        EXPECT_FLOAT_EQ (cuts[i]->getParameter (2), 0.2f);
    }

    EXPECT_NEAR (h.shelfGain (c.presence()), 1.5f, 1e-5f);
    EXPECT_FLOAT_EQ (h.frequency (c.presence()), 1700.0f);
    EXPECT_NEAR (h.frequency (c.airShelf()), 960.525f, 1e-3f);
    EXPECT_NEAR (c.airShelf().getParameter (2), 7.05f, 1e-5f);
    EXPECT_FLOAT_EQ (c.airShelf().getParameter (1), 2.0f);
    EXPECT_NEAR (h.shelfGain (c.lowBand()), 2.4f, 1e-5f);

    EXPECT_NEAR (c.getDoublerWetScale(), 0.743731f, 1e-6f);
    EXPECT_NEAR (c.getDelayWetScale(), 0.523578f, 1e-6f);
    EXPECT_NEAR (c.doubler().mixer->targetMix, 0.111560f, 1e-6f);
    EXPECT_NEAR (c.reverb().mixer->targetMix, 0.015f, 1e-7f);
    EXPECT_FALSE (c.reverb().chainBypassed);
    EXPECT_NEAR (c.echo().mixer->targetMix, 0.078537f, 1e-6f);

    EXPECT_NEAR (c.deEsser().getCompressor (1).getParameter (C::thresholdIndex), -1.5f, 1e-6f);
    EXPECT_FALSE (c.deEsser().bypassed);
    EXPECT_TRUE (c.deEsser().getCompressor (0).bypassed);
    EXPECT_FLOAT_EQ (c.deEsser().getLowPass (0).getParameter (0), 2000.0f);
    EXPECT_FLOAT_EQ (c.deEsser().getHighPass (1).getParameter (0), 2000.0f);

    EXPECT_FLOAT_EQ (c.limiter().getParameter (C::slopeIndex), 0.05f);
    EXPECT_FLOAT_EQ (c.limiter().getParameter (C::kneeIndex), 5.0f);
    EXPECT_EQ (c.doubler().get<0>().getNumTaps(), 8);
    EXPECT_EQ (c.echo().get<0>().getNumTaps(), 6);
    EXPECT_FLOAT_EQ (h.frequency (c.echo().get<1>()), 70.0f);
    EXPECT_TRUE (c.reverb().get<2>().bypassed);
    EXPECT_TRUE (c.reverb().get<3>().bypassed);
    EXPECT_FLOAT_EQ (c.reverb().get<0>().gain, 1.5f);
    EXPECT_EQ (c.reverb().get<1>().getResponseLength(), 66002);
}

TEST (VocalProcessChain, ThresholdsOfReverbAndDeEsser)
{
    PreparedChain h;
    auto& c = h.chain();
    struct Case { float reverb; bool reverbOff; float deEss; bool deEssOff; float threshold; };
    // Each case sits on one side of a switch-off point: reverb 0.01 and de-ess 0.01 turn their
    // stages off, while 0.011 and 0.0101 keep them on. In both cases the expected band-1 threshold
    // is -10 times the de-ess value, so 0.01 gives -0.1 and 0.0101 gives -0.101.
    for (auto k : { Case { 0.01f, true, 0.01f, true, -0.1f }, Case { 0.011f, false, 0.0101f, false, -0.101f } })
    {
        h.value<reverbIndex>().setPlainValueAndNotify (k.reverb, true);
        h.value<deEssIndex>().setPlainValueAndNotify (k.deEss, true);
        EXPECT_EQ (c.reverb().chainBypassed.load(), k.reverbOff) << k.reverb;
        EXPECT_EQ (c.deEsser().bypassed.load(), k.deEssOff) << k.deEss;
        EXPECT_NEAR (c.deEsser().getCompressor (1).getParameter (C::thresholdIndex), k.threshold, 1e-6f);
    }
}

TEST (VocalProcessChain, ControlsOutsideTheirRangeChangeNothing)
{
    PreparedChain h;
    auto& c = h.chain();
    const auto slope = c.compressor().getParameter (C::slopeIndex);
    // Values above the 0 to 1 range, below it and NaN are each written through the raw parameter,
    // and the compressor slope and doubler mix must stay at their defaults after every one.
    for (float bad : { 1.5f, -0.1f, std::numeric_limits<float>::quiet_NaN() })
    {
        h.parameter (powerIndex).setValue (bad); // host values are not clamped
        h.parameter (doublerIndex).setValue (bad);
        EXPECT_EQ (c.compressor().getParameter (C::slopeIndex), slope);
        EXPECT_NEAR (c.doubler().mixer->targetMix, 0.111560f, 1e-6f);
    }
}

TEST (VocalProcessChain, GenderMovesOnlyTheInputHighPassAndOuterCuts)
{
    PreparedChain h;
    auto& c = h.chain();
    // Gender on raises the input high-pass from 70 to 80 Hz and the outer cuts from 150 to 180 and
    // from 350 to 380 Hz, with the middle cut held at 250. Switching back must restore 350.
    h.value<genderIndex>().setPlainValueAndNotify (true, true);
    EXPECT_FLOAT_EQ (h.frequency (c.inputHighPass()), 80.0f);
    EXPECT_FLOAT_EQ (h.frequency (c.get<2>()), 180.0f);
    EXPECT_FLOAT_EQ (h.frequency (c.get<3>()), 250.0f);
    EXPECT_FLOAT_EQ (h.frequency (c.get<4>()), 380.0f);
    h.value<genderIndex>().setPlainValueAndNotify (false, true);
    EXPECT_FLOAT_EQ (h.frequency (c.get<4>()), 350.0f);
}

TEST (VocalProcessChain, OutputGainDrivesTheLimitersInputGain)
{
    PreparedChain h;
    for (float db : { -20.0f, 0.0f, 20.0f })
    {
        // The limiter's input gain must follow output gain one to one in decibels, for a negative,
        // a zero and a positive setting.
        h.value<outputGainIndex>().setPlainValueAndNotify (db, true);
        EXPECT_FLOAT_EQ (h.chain().limiter().getParameter (C::inputGainIndex), db);
    }
}

TEST (VocalProcessChain, TailCoversTheLongestTapsAndTheReverb)
{
    // The tail is two fixed terms plus the reverb response length over the sample rate: 66002 /
    // 48000 is about 1.375, so the total is about 2.27 s.
    EXPECT_NEAR (VocalProcessChain::tailSeconds (48000.0), 0.0237 + 0.875 + 66002.0 / 48000.0, 1e-6);
    EXPECT_NEAR (VocalProcessChain::tailSeconds (48000.0), 2.27, 0.01);
    // A zero sample rate must still give a finite tail.
    EXPECT_TRUE (std::isfinite (VocalProcessChain::tailSeconds (0.0)));

    // The third argument leaves this harness unprepared, yet its tail must still be positive;
    // prepared at 96 kHz, the reverb term shrinks to 66002 / 96000.
    ProcessorHarness unprepared (48000.0, 512, false);
    EXPECT_GT (unprepared.processor.getTailLengthSeconds(), 0.0);
    ProcessorHarness prepared (96000.0, 512);
    EXPECT_NEAR (prepared.processor.getTailLengthSeconds(), 0.0237 + 0.875 + 66002.0 / 96000.0, 1e-6);
}
