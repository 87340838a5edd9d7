/*
 * Tests the real-time Butterworth stages: the state a stage picks at edge frequencies or before
 * prepare, when an order change keeps or rebuilds the filter object, how parameter indices map,
 * when a frequency change glides, and that warmed-up processing and setters allocate nothing. The
 * helpers prepare a stage at 48 kHz with 512-sample blocks, wrap it as an in-place BlockProcessor,
 * and turn the shared least-squares measurement into dB. ToneBlock holds a 997 Hz two-channel
 * block and a copy of it, so a test can check for untouched or silent output. Each test builds its
 * own stages.
 */
#include "effects/butterworth/RTButterworth.h"

#include "AllocationCounter.h"
#include "ButterTestSignals.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace Filter::Butter;
using ButterTest::BlockProcessor;

namespace
{
constexpr double rate = 48000.0;

template <typename Stage>
void prepare (Stage& stage, int channels = 2, double sampleRate = rate)
{
    // The stage's own sampleRate field and the ProcessSpec both get the same rate, and every test
    // here keeps them equal.
    stage.sampleRate = (float) sampleRate;
    stage.prepare ({ sampleRate, 512, (juce::uint32) channels });
}

template <typename Stage>
BlockProcessor inPlace (Stage& stage)
{
    // Captures the stage by reference, so the returned processor must not outlive it. Each call
    // wraps the block in an in-place context with a null second argument.
    return [&stage] (juce::dsp::AudioBlock<float>& block) {
        FXContext context (block, nullptr);
        stage.process (context);
    };
}

template <typename Stage>
double gainDb (Stage& stage, double probe, double settle = 0.1)
{
    // The abs is needed because the measurement returns a signed amplitude at DC or Nyquist, and
    // log10 needs a positive value. The default settle of 0.1 s is 4800 samples before fitting.
    return ButterTest::toDb (std::abs (ButterTest::measureSteadyGain (inPlace (stage), rate, probe, settle)));
}

// A block of a 997 Hz tone on two channels.
struct ToneBlock
{
    ToneBlock() : buffer (2, 256), block (buffer), context (block, nullptr)
    {
        // The copy is taken after filling, so unchanged() compares against the exact input
        // samples.
        TestSignals::fillSine (buffer, 997.0, rate);
        original.makeCopyOf (buffer);
    }

    bool unchanged() const
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                if (buffer.getSample (ch, i) != original.getSample (ch, i))
                    return false;
        return true;
    }

    // Exact zero over all channels and all 256 samples, not merely quiet.
    bool silent() const { return buffer.getMagnitude (0, 256) == 0.0f; }

    juce::AudioBuffer<float> buffer, original;
    juce::dsp::AudioBlock<float> block;
    FXContext context;
};
} // namespace

TEST (RTButterworthState, EdgeFrequenciesSelectSilenceOrPassThrough)
{
    struct Case
    {
        FilterType type;
        float frequency;
        StageState expected;
    };

    // Each frequency is at or beyond 0 Hz or Nyquist (24 kHz here), except the last two cases,
    // which sit just inside and must stay Active. At Nyquist a low-pass passes everything and a
    // high-pass passes nothing; at 0 Hz it is the other way round.
    const Case cases[] = {
        { HighPass, 24000.0f, StageState::Silent },     { HighPass, 30000.0f, StageState::Silent },
        { LowPass, 24000.0f, StageState::PassThrough }, { BandPass, 0.0f, StageState::Silent },
        { BandPass, 24000.0f, StageState::Silent },     { HighPass, 0.0f, StageState::PassThrough },
        { LowPass, 0.0f, StageState::Silent },          { LowPass, -5.0f, StageState::Silent },
        { HighShelf, 24000.0f, StageState::PassThrough }, { BandShelf, 0.0f, StageState::PassThrough },
        { BandStop, 0.0f, StageState::PassThrough },    { LowShelf, 30000.0f, StageState::PassThrough },
        { HighPass, 23999.0f, StageState::Active },     { LowPass, 0.01f, StageState::Active },
    };

    for (const auto& c : cases)
    {
        RTButterworth_<true> stage (c.type);
        prepare (stage);
        stage.setFrequency (c.frequency);
        EXPECT_EQ (stage.getState(), c.expected) << "type " << c.type << " at " << c.frequency;

        ToneBlock tone;
        stage.process (tone.context);
        // Active cases only check the chosen state; their output is not compared.
        if (c.expected == StageState::Silent)
        {
            EXPECT_TRUE (tone.silent()) << "type " << c.type << " at " << c.frequency;
        }
        if (c.expected == StageState::PassThrough)
        {
            EXPECT_TRUE (tone.unchanged()) << "type " << c.type << " at " << c.frequency;
        }
    }
}

TEST (RTButterworthState, UnpreparedStagePassesAudio)
{
    RTButterLowPass_<false> stage;
    stage.setFrequency (100.0f);
    // Never prepared, the stage reports Unprepared and its process call leaves the audio as it
    // was.
    EXPECT_EQ (stage.getState(), StageState::Unprepared);

    ToneBlock tone;
    stage.process (tone.context);
    EXPECT_TRUE (tone.unchanged());
}

TEST (RTButterworthStage, DefaultHighPassRunsThreeSectionsWithUnityAtNyquist)
{
    RTButterHighPass_<true> stage;
    prepare (stage);
    EXPECT_EQ (stage.getState(), StageState::Active);
    ASSERT_NE (stage.getFilter(), nullptr);
    // The default order of 6 gives (6 + 1) / 2 = 3 second-order sections, and -3.0103 dB at the
    // 440 Hz cutoff is the half-power point.
    EXPECT_EQ (stage.getFilter()->getNumStages(), 3);
    EXPECT_EQ (stage.getParameter (0), 440.0f);
    EXPECT_EQ (stage.getParameter (1), 6.0f);
    EXPECT_NEAR (gainDb (stage, rate / 2.0), 0.0, 0.001);
    EXPECT_NEAR (gainDb (stage, 440.0), -3.0103, 0.05);
}

// A stage built for order 12 keeps its object for orders 6 to 12 and builds a
// new one, for the new order, outside that band. The immediate kind designs the
// new order at once; the gliding kind, once a block has run, keeps it as a
// target until the next prepare.
TEST (RTButterworthStage, OrderOutsideHalfToFullBandRebuilds)
{
    for (int newOrder : { 12, 9, 6, 5, 2, 13, 20 })
    {
        RTButterLowPass_<false> immediate;
        RTButterHighPass_<true> gliding;
        immediate.setOrder (12.0f);
        gliding.setOrder (12.0f);
        prepare (immediate);
        prepare (gliding);
        ToneBlock tone;
        gliding.process (tone.context);
        const auto* immediateBefore = immediate.getFilter();
        const auto* glidingBefore = gliding.getFilter();

        immediate.setOrder ((float) newOrder);
        gliding.setOrder ((float) newOrder);

        // With a maximum order of 12 the kept band is 6 to 12, so 5 and 13 are the first orders
        // that rebuild. Section count is (order + 1) / 2, so order 9 gives 5.
        const bool reused = newOrder >= 6 && newOrder <= 12;
        EXPECT_EQ (immediate.getFilter() == immediateBefore, reused) << "order " << newOrder;
        EXPECT_EQ (gliding.getFilter() == glidingBefore, reused) << "order " << newOrder;
        EXPECT_EQ (immediate.getFilter()->getMaxOrder(), reused ? 12 : newOrder);
        // The immediate kind redesigns the section count even when it keeps its object.
        EXPECT_EQ (immediate.getFilter()->getNumStages(), (newOrder + 1) / 2);

        // A kept gliding object still reports order 12 until the next prepare. A rebuilt one
        // starts at the new order.
        EXPECT_EQ (gliding.getFilter()->getCurrent().order, reused ? 12.0 : (double) newOrder);
        prepare (gliding);
        // After the second prepare the maximum order equals the requested order even in the kept
        // cases, for example 9 after starting at 12.
        EXPECT_EQ (gliding.getFilter()->getMaxOrder(), newOrder);
        EXPECT_EQ (gliding.getFilter()->getNumStages(), (newOrder + 1) / 2);
    }
}

TEST (RTButterworthStage, HugeOrNanOrderIsSafe)
{
    RTButterLowPass_<false> stage;
    prepare (stage);
    stage.setOrder (1.0e9f);
    // The parameter keeps the raw value, while the object's maximum order is capped at
    // maxSupportedOrder.
    EXPECT_EQ (stage.getParameter (1), 1.0e9f);
    EXPECT_EQ (stage.getFilter()->getMaxOrder(), RTButterLowPass_<false>::maxSupportedOrder);

    stage.setOrder (std::numeric_limits<float>::quiet_NaN());
    // NaN is stored as 0, and the block below shows that order 0 leaves the tone untouched.
    EXPECT_EQ (stage.getParameter (1), 0.0f);

    ToneBlock tone;
    stage.process (tone.context);
    EXPECT_TRUE (tone.unchanged()) << "order 0 designs no section";
}

TEST (RTButterworthStage, NonReplacingMatchesInPlace)
{
    RTButterHighShelf_<false> inPlaceStage, copyingStage;
    for (auto* s : { &inPlaceStage, &copyingStage })
    {
        prepare (*s);
        s->set (2000.0f, 2.0f, 9.0f);
    }

    ToneBlock tone;
    juce::AudioBuffer<float> output (2, 256);
    juce::dsp::AudioBlock<float> outputBlock (output);
    // The copying stage reads the tone before the in-place stage overwrites it, so both filter the
    // same input. Channel 1 must match exactly.
    copyingStage.process (FXContextNonReplacing (tone.block, outputBlock));
    inPlaceStage.process (tone.context);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (output.getSample (1, i), tone.buffer.getSample (1, i));

    // Bypassed, the input is copied.
    copyingStage.bypassed = true;
    output.clear();
    // By now tone.buffer holds the filtered tone, so a bypassed copy must reproduce that content.
    copyingStage.process (FXContextNonReplacing (tone.block, outputBlock));
    EXPECT_EQ (output.getSample (0, 17), tone.buffer.getSample (0, 17));
}

//==============================================================================

TEST (RTButterworthParameters, CountIsZeroBeforePrepare)
{
    struct Case
    {
        FilterType type;
        int count;
    };

    // After prepare the counts are 2 for the low- and high-pass kinds, 3 for band-pass, band-stop
    // and the shelves, and 4 for the band shelf.
    for (auto c : { Case { LowPass, 2 }, Case { HighPass, 2 }, Case { BandPass, 3 }, Case { BandStop, 3 },
                     Case { LowShelf, 3 }, Case { HighShelf, 3 }, Case { BandShelf, 4 } })
    {
        RTButterworth_<false> stage (c.type);
        EXPECT_EQ (stage.getNumParameters(), 0);
        prepare (stage);
        EXPECT_EQ (stage.getNumParameters(), c.count) << "type " << c.type;
    }
}

TEST (RTButterworthParameters, ShelfGainThroughIndexTwo)
{
    RTButterHighShelf_<false> shelf;
    prepare (shelf);
    shelf.setFrequency (1000.0f);
    // On a plain shelf, index 2 writes the gain, which then reads back at both index 2 and index
    // 3.
    shelf.setParameter (2, 6.0f);
    EXPECT_EQ (shelf.getParameter (2), 6.0f);
    EXPECT_EQ (shelf.getParameter (3), 6.0f);
    EXPECT_NEAR (gainDb (shelf, 20000.0),
                 ButterTest::toDb (ButterTest::analyticMagnitude (HighShelf, 6, 1000.0, rate, 1.0, 6.0, 20000.0)), 0.05);

    // For a band shelf, index 2 is the width.
    RTButterBandShelf_<true> band;
    band.setParameter (2, 0.5f);
    band.setParameter (3, -4.0f);
    EXPECT_EQ (band.getParameter (2), 0.5f);
    EXPECT_EQ (band.getParameter (3), -4.0f);
    // An index with no meaning reads back as 0.
    EXPECT_EQ (band.getParameter (7), 0.0f);
}

TEST (RTButterworthParameters, PositionalSettersWriteTheirIndices)
{
    RTButterHighShelf_<true> shelf;
    shelf.set (633.0f, 2.0f, 7.05f);
    EXPECT_EQ (shelf.getParameter (0), 633.0f);
    EXPECT_EQ (shelf.getParameter (1), 2.0f);
    EXPECT_EQ (shelf.getParameter (3), 7.05f);

    RTButterBandShelf_<true> band;
    band.set (1700.0f, 3.0f, 0.73529f);
    EXPECT_EQ (band.getParameter (2), 0.73529f);
    band.set (120.0f, 3.9f, 0.8333f, 2.0f);
    EXPECT_EQ (band.getParameter (0), 120.0f);
    // An order of 3.9 is stored as 3.
    EXPECT_EQ (band.getParameter (1), 3.0f) << "the order is truncated";
    EXPECT_EQ (band.getParameter (2), 0.8333f);
    EXPECT_EQ (band.getParameter (3), 2.0f);

    // The base class's longer forms still reach setParameter (index 4 is unknown here).
    band.set (250.0f, 15.0f, 0.2f, -4.0f, 99.0f);
    // Index 4 is ignored, while the first four values land at their indices.
    EXPECT_EQ (band.getParameter (0), 250.0f);
    EXPECT_EQ (band.getParameter (3), -4.0f);
    EXPECT_EQ (band.getParameter (4), 0.0f);
}

// Before the first prepare a change is only stored and prepare designs it;
// after a prepare, until the first block, a change is where the filter
// starts (a glide from the placeholders would thin out the start of every
// render); once a block has run, the same change glides.
TEST (RTButterworthParameters, FrequencyChangeGlidesOnlyOnceABlockHasRun)
{
    // Three timings: a change before the first prepare, a change after prepare but before any
    // block, and a change after a block has run.
    RTButterHighPass_<true> early, beforeFirstBlock, late;
    early.setFrequency (1600.0f);
    prepare (early);
    EXPECT_EQ (early.getFilter()->getCurrent().frequency, 1600.0);

    beforeFirstBlock.setFrequency (100.0f);
    prepare (beforeFirstBlock);
    beforeFirstBlock.setFrequency (1600.0f);
    EXPECT_EQ (beforeFirstBlock.getFilter()->getCurrent().frequency, 1600.0);
    EXPECT_FALSE (beforeFirstBlock.getFilter()->isSmoothingActive());

    ToneBlock tone;
    late.setFrequency (100.0f);
    prepare (late);
    late.process (tone.context);
    late.setFrequency (1600.0f);

    late.process (tone.context);
    // One 256-sample block runs 32 steps of 1/600 octave, so the glide reaches 100 × 2^(32/600),
    // about 103.8 Hz. That lies inside (100, 110).
    const auto afterOneBlock = late.getFilter()->getCurrent().frequency;
    EXPECT_GT (afterOneBlock, 100.0);
    EXPECT_LT (afterOneBlock, 110.0);
    // A further 25600 samples go past the 19200 samples that the 4-octave glide needs.
    for (int i = 0; i < 100; ++i)
        late.process (tone.context);
    EXPECT_EQ (late.getFilter()->getCurrent().frequency, 1600.0) << "4 octaves take 0.4 s";
}

// Values changed while the stage is not running (here a band shelf parked at
// 0 Hz) are all used once it runs again, not just the one that woke it up.
TEST (RTButterworthParameters, ValuesChangedWhileInactiveApplyWhenActiveAgain)
{
    RTButterBandShelf_<false> band;
    prepare (band);
    band.set (1000.0f, 3.0f, 0.5f, 0.0f);
    // Parking at 0 Hz makes the band shelf PassThrough. The gain and width changes below arrive
    // while it is parked.
    band.setFrequency (0.0f);
    EXPECT_EQ (band.getState(), StageState::PassThrough);
    band.setGain (10.0f);
    band.setWidth (1.0f);
    band.setFrequency (1000.0f);
    // At the centre frequency the band shelf gives its full +10 dB. That holds only if the gain
    // set while parked was applied.
    EXPECT_NEAR (gainDb (band, 1000.0), 10.0, 0.05);
    EXPECT_NEAR (gainDb (band, 1500.0), ButterTest::toDb (ButterTest::analyticMagnitude (BandShelf, 3, 1000.0, rate, 1.0, 10.0, 1500.0)), 0.05);
}

TEST (RTButterworthParameters, ResetClearsHistoryAndKeepsDesign)
{
    RTButterLowPass_<false> stage;
    prepare (stage);
    ToneBlock tone;
    stage.process (tone.context);
    stage.reset();
    // Reset zeros the history of every stage up to getMaxStages on channel 1. The design's 3
    // sections remain.
    for (int s = 0; s < stage.getFilter()->getMaxStages(); ++s)
        EXPECT_EQ (stage.getFilter()->getChannelState (1).states[(size_t) s].y1, 0.0);
    EXPECT_EQ (stage.getFilter()->getNumStages(), 3);
}

//==============================================================================

// After a warm-up block neither processing (static or gliding) nor a frequency
// or gain change allocates, for both kinds.
TEST (RTButterworthAllocation, ProcessingAndSettersAllocateNothing)
{
    RTButterBandShelf_<true> gliding;
    RTButterHighShelf_<false> immediate;
    RTButterLowPass_<false> lowPass;
    prepare (gliding);
    prepare (immediate);
    prepare (lowPass);
    gliding.set (1700.0f, 3.0f, 0.73529f, 3.0f);

    ToneBlock tone;
    gliding.process (tone.context);
    immediate.process (tone.context);
    lowPass.process (tone.context);

    // Counting starts only after each stage has run one warm-up block, so any allocation in that
    // first block is not counted.
    ScopedAllocationCounter counter;
    for (int i = 0; i < 20; ++i)
    {
        gliding.setGain ((float) i);           // glides on the audio thread
        gliding.setFrequency (1000.0f + 50.0f * (float) i);
        immediate.setFrequency (500.0f + 100.0f * (float) i); // designs at once
        // The default maximum order is 6, so orders 4, 5 and 6 stay inside the kept band [3, 6].
        lowPass.setOrder (4.0f + (float) (i % 3));            // inside [3, 6]: no rebuild
        gliding.process (tone.context);
        immediate.process (tone.context);
        lowPass.process (tone.context);
    }
    // Confirms that the gliding path was still running while allocations were counted.
    EXPECT_TRUE (gliding.getFilter()->isSmoothingActive());
    EXPECT_EQ (counter.getCount(), 0u);
}
