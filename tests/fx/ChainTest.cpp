/*
 * Unit tests for Chain and the per-stage FX rules, using nested chains of RecordingGain stages.
 * The tests cover processing order, dry/wet mixing through Mixer, every bypass path, positional
 * parameter setters and non-replacing contexts. The Fixture fills a two-channel ramp and keeps an
 * untouched copy to compare against. It also sizes the DryBufferPool that the context hands to
 * mixers. The expected values assume each RecordingGain scales by 2 unless its gain is set.
 */
#include "fx/Chain.h"
#include "processor/DryBufferPool.h"
#include "AllocationCounter.h"
#include "TestStages.h"

#include <gtest/gtest.h>

namespace
{
struct Fixture
{
    // The ramp has no zero sample and differs in sign between channels, so a stage that dropped a
    // channel or a sample would show. For example, sample (0, 9) holds 0.1.
    explicit Fixture (int channels = 2, int samples = 64)
        : buffer (channels, samples), block (buffer), context (block, &pool)
    {
        // The pool is filled before any processing, so mixers can take dry copies from it.
        pool.allocateUnallocated (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, 0.01f * (float) (i + 1) * (ch == 0 ? 1.0f : -1.0f));
        original.makeCopyOf (buffer);
    }

    // Gives the result of one gain stage blended with the dry input. With gain 2 and mix 0.25, it
    // gives 0.25·2·d + 0.75·d = 1.25·d.
    float expectedMix (int ch, int i, float wetGain, float mix) const
    {
        const auto dry = original.getSample (ch, i);
        return mix * wetGain * dry + (1.0f - mix) * dry;
    }

    DryBufferPool pool;
    juce::AudioBuffer<float> buffer, original;
    juce::dsp::AudioBlock<float> block;
    FXContext context;
};

using Inner = Chain<RecordingGain, RecordingGain>;
using Outer = Chain<RecordingGain, Inner>;
} // namespace

TEST (Chain, PrepareGivesEveryStageItsSampleRateFirst)
{
    Outer chain;
    chain.prepare ({ 48000.0, 128, 2 });
    // Outer holds an Inner chain, so these checks confirm that prepare reaches the nested stages
    // too.
    EXPECT_EQ (chain.get<0>().preparedRate, 48000.0f);
    EXPECT_EQ (chain.get<1>().get<1>().preparedRate, 48000.0f);
    EXPECT_EQ (chain.get<1>().get<0>().preparedBlock, 128);
}

TEST (Chain, RunsStagesInPlaceInOrder)
{
    Fixture f;
    Outer chain;
    chain.get<1>().get<1>().gain = 3.0f;
    chain.process (f.context);
    // The sample 0.1 goes through gains 2, 2 and 3, giving 1.2, so every stage ran once on the
    // same buffer.
    EXPECT_FLOAT_EQ (f.buffer.getSample (0, 9), f.original.getSample (0, 9) * 2.0f * 2.0f * 3.0f);
}

TEST (Chain, MixBlendsWetAndDryWithTheBlockConstantTarget)
{
    struct Case { float target; int processed; };
    // A target of 0 must skip the stage and send it one bypassed block instead. Any non-zero
    // target processes it once.
    for (auto c : { Case { 0.0f, 0 }, Case { 0.25f, 1 }, Case { 1.0f, 1 } })
    {
        Fixture f;
        Chain<RecordingGain> chain;
        chain.mixer = std::make_unique<Mixer>();
        chain.mixer->targetMix = c.target;
        chain.process (f.context);

        SCOPED_TRACE (c.target);
        EXPECT_EQ (chain.get<0>().processed, c.processed);
        EXPECT_EQ (chain.get<0>().bypassedBlocks, 1 - c.processed);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_NEAR (f.buffer.getSample (ch, i), f.expectedMix (ch, i, 2.0f, c.target), 1e-6f);
        // The dry buffer the mixer borrowed has to be back in the pool after the block.
        EXPECT_EQ (f.pool.getNumFreeBuffers(), DryBufferPool::initialBuffers);
    }
}

TEST (Chain, FirstBlockUsesTargetMixNotTheInitialValue)
{
    Fixture f;
    Chain<RecordingGain> chain;
    chain.mixer = std::make_unique<Mixer>();
    // The mix starts at -1. The first block jumps straight to the target instead of ramping from
    // that start value.
    EXPECT_EQ (chain.mixer->mix, -1.0f);
    chain.mixer->targetMix = 0.5f;
    chain.process (f.context);
    EXPECT_EQ (chain.mixer->mix, 0.5f);
    EXPECT_NEAR (f.buffer.getSample (0, 3), f.expectedMix (0, 3, 2.0f, 0.5f), 1e-6f);
}

TEST (Chain, BypassPathsReachEveryStageOfEveryChain)
{
    struct Case { const char* name; bool contextBypassed; bool chainBypassed; int samples; };
    for (auto c : { Case { "context bypassed", true, false, 64 }, Case { "chain bypassed", false, true, 64 },
                    Case { "empty block", false, false, 0 } })
    {
        SCOPED_TRACE (c.name);
        // The buffer keeps at least one sample, while the sub-block handed to the chain may be
        // empty.
        Fixture f (2, juce::jmax (1, c.samples));
        auto block = f.block.getSubBlock (0, (size_t) c.samples);
        FXContext context (block, &f.pool);
        context.isBypassed = c.contextBypassed;

        Outer chain;
        chain.chainBypassed = c.chainBypassed;
        chain.process (context);

        EXPECT_EQ (chain.get<0>().processed + chain.get<1>().get<0>().processed + chain.get<1>().get<1>().processed, 0);
        EXPECT_EQ (chain.get<0>().bypassedBlocks, 1);
        EXPECT_EQ (chain.get<1>().get<0>().bypassedBlocks, 1);
        EXPECT_EQ (chain.get<1>().get<1>().bypassedBlocks, 1);
        // The bypass call gets the block's real length, which is 0 in the empty-block case.
        EXPECT_EQ (chain.get<1>().get<1>().lastBypassedSamples, c.samples);
        if (c.samples > 0)
        {
            EXPECT_EQ (f.buffer.getSample (1, 5), f.original.getSample (1, 5));
        }
    }
}

TEST (Chain, StageRulesForBypassedSkippedAndDryStages)
{
    Fixture f;
    Chain<RecordingGain, RecordingGain, RecordingGain> chain;
    // Each stage is bypassed a different way: by its own flag, by the chain's stageSkipped entry,
    // or by a mix of 0.
    chain.get<0>().bypassed = true;
    chain.stageSkipped[1] = true;
    chain.get<2>().mixer = std::make_unique<Mixer>();
    chain.get<2>().setMix (0.0f);
    chain.process (f.context);

    EXPECT_EQ (chain.get<0>().bypassedBlocks, 1);
    EXPECT_EQ (chain.get<1>().bypassedBlocks, 1);
    EXPECT_EQ (chain.get<2>().bypassedBlocks, 1);
    // With all three stages bypassed, the buffer comes out equal to the input.
    EXPECT_EQ (f.buffer.getSample (0, 10), f.original.getSample (0, 10));

    // Raising the mix above 0 makes the third stage process again. It gives 1.25 times the
    // original, since the first two stages still pass it through.
    chain.get<2>().setMix (0.25f);
    chain.process (f.context);
    EXPECT_EQ (chain.get<2>().processed, 1);
    EXPECT_NEAR (f.buffer.getSample (0, 10), f.expectedMix (0, 10, 2.0f, 0.25f), 1e-6f);
}

// set fills positions in order but skips index 5. Six values land at indices 0 to 4 and 6, and a
// seventh goes to 7. Index 5 keeps whatever setParameter put there.
TEST (FXPositionalSetters, SkipIndexFive)
{
    RecordingGain stage;
    stage.setParameter (5, -1.0f);
    stage.set (1, 2, 3, 4, 5, 6);
    EXPECT_EQ (stage.getParameter (4), 5.0f);
    EXPECT_EQ (stage.getParameter (5), -1.0f);
    EXPECT_EQ (stage.getParameter (6), 6.0f);

    stage.set (10, 20, 30, 40, 50, 60, 70);
    EXPECT_EQ (stage.getParameter (7), 70.0f);
    EXPECT_EQ (stage.getParameter (5), -1.0f);
}

TEST (FXNonReplacing, HandleBypassCopiesInputToOutput)
{
    juce::AudioBuffer<float> in (2, 16), out (2, 16);
    for (int i = 0; i < 16; ++i)
        in.setSample (0, i, (float) i);
    out.clear();
    juce::dsp::AudioBlock<float> inBlock (in), outBlock (out);
    FXContextNonReplacing context (inBlock, outBlock);

    RecordingGain stage;
    stage.bypassed = true;
    stage.process (context);
    EXPECT_EQ (out.getSample (0, 7), 7.0f);
    EXPECT_EQ (stage.bypassedBlocks, 1);

    stage.bypassed = false;
    stage.process (context);
    // The output is rewritten from the input each time, so it holds 7·2 = 14 rather than a value
    // added to the earlier copy.
    EXPECT_EQ (out.getSample (0, 7), 14.0f);
}

TEST (Chain, ProcessingAllocatesNothingOnceThePoolIsWarm)
{
    Fixture f;
    Chain<RecordingGain, Chain<RecordingGain>> chain;
    chain.mixer = std::make_unique<Mixer>();
    chain.mixer->targetMix = 0.5f;
    chain.get<1>().mixer = std::make_unique<Mixer>();
    chain.get<1>().mixer->targetMix = 0.3f;
    // Only the 100 blocks after this warm-up are counted, so allocations made by the first block
    // do not fail the test.
    chain.process (f.context); // warm-up

    ScopedAllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        chain.process (f.context);
    EXPECT_EQ (counter.getCount(), 0u);
}
