#include "effects/butterworth/ButterFilter.h"

#include "ButterTestSignals.h"

#include <gtest/gtest.h>

using namespace Filter::Butter;

namespace
{
// Silence in blocks of a fixed size, for watching the glide.
struct GlideRig
{
    GlideRig (FilterType type, int blockSize) : filter (type, 4), buffer (2, blockSize)
    {
        filter.setNumChannels (2);
    }

    void runBlock()
    {
        buffer.clear();
        juce::dsp::AudioBlock<float> block (buffer);
        filter.process (block, block);
        processed += buffer.getNumSamples();
    }

    // Blocks until `reached` holds; returns the samples processed by then (or -1 after `limit`).
    template <typename Predicate>
    int runUntil (Predicate reached, int limit)
    {
        while (! reached (filter.getCurrent()))
        {
            if (processed > limit)
                return -1;
            runBlock();
        }
        return processed;
    }

    Butter_Filter<true> filter;
    juce::AudioBuffer<float> buffer;
    int processed = 0;
};

// Samples processed when the last of `steps` glide steps has run: one step
// every 8 samples, the first at the glide's first sample, whatever the blocks.
int samplesUntilStep (int steps, int blockSize)
{
    const auto stepStart = (steps - 1) * 8;
    return (stepStart / blockSize + 1) * blockSize;
}
} // namespace

// 100 Hz -> 1600 Hz is 4 octaves; at 10 octaves/s and one step per 8 samples
// at 48 kHz that is 2400 steps of 1/600 octave: 0.4 s at any block size, since
// the 8-sample count runs on across blocks (hosts deliver 1-sample blocks,
// odd ones, or split blocks at automation events, and an offline bounce at
// another block size must sound the same). Float rounding of the log
// frequency may add or save a step.
TEST (ButterworthGlide, FrequencyGlidesFourOctavesInPointFourSecondsAtAnyBlockSize)
{
    for (int blockSize : { 1, 7, 48, 100, 512 })
    {
        GlideRig rig (LowPass, blockSize);
        rig.filter.requestDesign ({ 48000.0, 4.0, 100.0, 1.0, 0.0 });
        rig.filter.requestFrequency (1600.0);

        while (rig.filter.getCurrent().frequency < 1600.0 && rig.processed < 48000)
        {
            rig.runBlock();
            // Steps so far: one at each multiple of 8 below the samples processed.
            const auto steps = (rig.processed + 7) / 8;
            const auto octaves = std::log2 (rig.filter.getCurrent().frequency / 100.0);
            if (steps < 2399)
            {
                ASSERT_NEAR (octaves, steps / 600.0, 1e-3) << "block size " << blockSize << ", step " << steps;
            }
        }

        // Arrival within 8 samples of 0.4 s, plus the rest of the block it falls in.
        EXPECT_GE (rig.processed, samplesUntilStep (2399, blockSize)) << "block size " << blockSize;
        EXPECT_LE (rig.processed, samplesUntilStep (2401, blockSize)) << "block size " << blockSize;
        EXPECT_EQ (rig.filter.getCurrent().frequency, 1600.0);
        EXPECT_FALSE (rig.filter.isSmoothingActive());
    }

    EXPECT_EQ (samplesUntilStep (2400, 48), 19200);
    EXPECT_EQ (samplesUntilStep (2400, 1), 19193);
}

// Width moves 100 units/s and gain 100 dB/s: 1/6 unit or dB per 8-sample step at 48 kHz.
TEST (ButterworthGlide, WidthAndGainGlideLinearly)
{
    GlideRig rig (BandShelf, 48);
    rig.filter.requestDesign ({ 48000.0, 3.0, 1000.0, 1.0, 0.0 });
    rig.filter.requestDesign ({ 48000.0, 3.0, 1000.0, 0.5, 10.0 });

    rig.runBlock(); // 6 steps
    EXPECT_NEAR (rig.filter.getCurrent().gainDb, 6.0 * 800.0 / 48000.0, 1e-9);
    EXPECT_NEAR (rig.filter.getCurrent().width, 1.0 - 6.0 * 800.0 / 48000.0, 1e-9);

    const auto widthDone = rig.runUntil ([] (const DesignValues& v) { return v.width == 0.5; }, 100000);
    EXPECT_NEAR (widthDone, samplesUntilStep (30, 48), 48);
    const auto gainDone = rig.runUntil ([] (const DesignValues& v) { return v.gainDb == 10.0; }, 100000);
    EXPECT_NEAR (gainDone, samplesUntilStep (600, 48), 48);
}

TEST (ButterworthGlide, OrderAndSampleRateWaitForApplyTargets)
{
    GlideRig rig (LowPass, 64);
    rig.filter.requestDesign ({ 48000.0, 2.0, 1000.0, 1.0, 0.0 });
    rig.filter.requestOrder (4.0);
    rig.filter.requestSampleRate (96000.0);

    for (int i = 0; i < 100; ++i)
        rig.runBlock();

    EXPECT_EQ (rig.filter.getCurrent().order, 2.0);
    EXPECT_EQ (rig.filter.getCurrent().sampleRate, 48000.0);
    EXPECT_EQ (rig.filter.getNumStages(), 1);

    rig.filter.applyTargets();
    EXPECT_EQ (rig.filter.getCurrent().order, 4.0);
    EXPECT_EQ (rig.filter.getCurrent().sampleRate, 96000.0);
    EXPECT_EQ (rig.filter.getNumStages(), 2);
    EXPECT_FALSE (rig.filter.isSmoothingActive());
}

TEST (ButterworthGlide, AdoptsAtOnceWhenNeverDesignedOrSmoothingOff)
{
    GlideRig rig (HighPass, 64);
    rig.filter.requestDesign ({ 48000.0, 4.0, 300.0, 1.0, 0.0 });
    EXPECT_EQ (rig.filter.getCurrent().frequency, 300.0);
    EXPECT_FALSE (rig.filter.isSmoothingActive());

    rig.filter.setSmoothingEnabled (false);
    rig.filter.requestFrequency (3000.0);
    EXPECT_EQ (rig.filter.getCurrent().frequency, 3000.0);
    EXPECT_FALSE (rig.filter.isSmoothingActive());

    rig.filter.setSmoothingEnabled (true);
    rig.filter.requestFrequency (300.0);
    rig.runBlock();
    EXPECT_TRUE (rig.filter.isSmoothingActive());
    EXPECT_LT (rig.filter.getCurrent().frequency, 3000.0);
    EXPECT_GT (rig.filter.getCurrent().frequency, 300.0);
}

// A glide redesigns as it goes: halfway through, the response is the one of
// the intermediate frequency (here -3 dB at 400 Hz).
TEST (ButterworthGlide, DesignFollowsTheGlide)
{
    Butter_Filter<true> filter (LowPass, 4);
    filter.setNumChannels (1);
    filter.requestDesign ({ 48000.0, 4.0, 100.0, 1.0, 0.0 });
    filter.requestFrequency (1600.0);

    juce::AudioBuffer<float> buffer (1, 48);
    while (filter.getCurrent().frequency < 399.0)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        filter.process (block, block);
    }

    // Freeze the glide where it is and measure the design in use.
    const auto here = filter.getCurrent().frequency;
    filter.setSmoothingEnabled (false);
    filter.requestFrequency (here);
    const ButterTest::BlockProcessor run = [&] (juce::dsp::AudioBlock<float>& b) { filter.process (b, b); };
    EXPECT_NEAR (ButterTest::toDb (ButterTest::measureSteadyGain (run, 48000.0, here, 0.1, 1)), -3.0103, 0.05);
}

//==============================================================================

TEST (ButterworthRecovery, NanBlockLeavesTheNextBlockClean)
{
    Butter_Filter<false> filter (HighPass, 8), fresh (HighPass, 8);
    for (auto* f : { &filter, &fresh })
    {
        f->setNumChannels (2);
        f->requestDesign ({ 48000.0, 8.0, 200.0, 1.0, 0.0 });
    }

    juce::AudioBuffer<float> buffer (2, 256), reference (2, 256);
    juce::dsp::AudioBlock<float> block (buffer), referenceBlock (reference);
    buffer.clear();
    buffer.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 30, std::numeric_limits<float>::infinity());
    filter.process (block, block);

    for (int ch = 0; ch < 2; ++ch)
        for (int s = 0; s < filter.getNumStages(); ++s)
        {
            const auto& h = filter.getChannelState (ch).states[(size_t) s];
            EXPECT_EQ (h.x1, 0.0);
            EXPECT_EQ (h.y1, 0.0);
            EXPECT_EQ (h.x2, 0.0);
            EXPECT_EQ (h.y2, 0.0);
        }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
        {
            const auto v = (float) std::sin (0.05 * i);
            buffer.setSample (ch, i, v);
            reference.setSample (ch, i, v);
        }

    filter.process (block, block);
    fresh.process (referenceBlock, referenceBlock);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), reference.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

TEST (ButterworthRecovery, RunawayHistoryIsClampedAtBlockEnd)
{
    Butter_Filter<false> filter (LowPass, 4);
    filter.setNumChannels (1);
    filter.requestDesign ({ 48000.0, 4.0, 1000.0, 1.0, 0.0 });

    juce::AudioBuffer<float> buffer (1, 64);
    juce::dsp::AudioBlock<float> block (buffer);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0e12f, 64);
    filter.process (block, block);

    double largest = 0.0;
    for (int s = 0; s < filter.getNumStages(); ++s)
    {
        const auto& h = filter.getChannelState (0).states[(size_t) s];
        for (auto v : { h.x1, h.x2, h.y1, h.y2 })
        {
            EXPECT_LE (std::abs (v), Butter_Filter<false>::historyLimit);
            largest = std::max (largest, std::abs (v));
        }
    }
    EXPECT_EQ (largest, Butter_Filter<false>::historyLimit);

    // The filter then decays back to silence by itself.
    buffer.clear();
    for (int i = 0; i < 100; ++i)
        filter.process (block, block);
    EXPECT_LT (buffer.getMagnitude (0, 64), 1.0e-6f);
}

// A full-scale vocal at +20 dB input gain (peak 10) through the vocal chain's
// boosts keeps every history well inside the clamp, so block boundaries leave
// no trace: small blocks (down to single samples) give exactly the output of
// one large block.
TEST (ButterworthRecovery, LoudVocalIsNotClampedAtBlockBoundaries)
{
    const DesignValues designs[] = {
        { 48000.0, 10.0, 70.0, 1.0, 0.0 },     // input high-pass
        { 48000.0, 3.0, 1700.0, 0.73529, 10.0 }, // presence band
        { 48000.0, 2.0, 2816.5, 1.0, 13.0 },   // high shelf
        { 48000.0, 3.0, 120.0, 0.8333, 16.0 }, // low band
    };
    const FilterType types[] = { HighPass, BandShelf, HighShelf, BandShelf };
    constexpr int length = 24000;

    const auto render = [&] (int blockSize) {
        auto signal = ButterTest::vocalLike (48000.0, length, 10.0);
        for (int k = 0; k < 4; ++k)
        {
            Butter_Filter<false> filter (types[k], (int) designs[k].order);
            filter.setNumChannels (1);
            filter.requestDesign (designs[k]);
            for (int start = 0; start < length; start += blockSize)
            {
                float* channel = signal.data() + start;
                juce::dsp::AudioBlock<float> block (&channel, 1, (size_t) std::min (blockSize, length - start));
                filter.process (block, block);
            }
        }
        return signal;
    };

    const auto whole = render (length);
    float peak = 0.0f;
    for (int blockSize : { 61, 2, 1 })
    {
        const auto blocked = render (blockSize);
        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (blocked[(size_t) i], whole[(size_t) i]) << "block size " << blockSize << ", sample " << i;
            peak = std::max (peak, std::abs (whole[(size_t) i]));
        }
    }
    EXPECT_GT (peak, 10.0f) << "the material must be loud enough to matter";
}
