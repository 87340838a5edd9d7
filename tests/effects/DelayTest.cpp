#include "effects/SuperTapDelay.h"
#include "processor/DryBufferPool.h"
#include "Levels.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr float noLowPass = -1.0f;

// A stereo delay prepared at 48 kHz with a pool sized for its blocks.
struct DelayFixture
{
    explicit DelayFixture (int slots, int maxBlock = 512) : maxBlockSize (maxBlock)
    {
        delay.setNumTaps (slots);
        pool.allocateUnallocated (2, maxBlock);
    }

    void prepare()
    {
        delay.sampleRate = (float) rate;
        delay.prepare ({ rate, (juce::uint32) maxBlockSize, 2 });
    }

    // Runs `signal` (both channels) through the delay in blocks, in place.
    void run (juce::AudioBuffer<float>& signal, int blockSize)
    {
        juce::dsp::AudioBlock<float> whole (signal);
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            auto block = whole.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, signal.getNumSamples() - start));
            delay.process (FXContext (block, &pool));
        }
    }

    juce::AudioBuffer<float> impulseResponse (int length, int blockSize)
    {
        auto signal = TestSignals::impulse (2, length);
        run (signal, blockSize);
        return signal;
    }

    SuperTapDelay delay;
    DryBufferPool pool;
    int maxBlockSize;
};

// Positions and values of the non-zero samples of one channel.
std::vector<std::pair<int, float>> nonZeroSamples (const juce::AudioBuffer<float>& buffer, int channel)
{
    std::vector<std::pair<int, float>> found;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            found.emplace_back (i, buffer.getSample (channel, i));
    return found;
}

using Taps = std::vector<std::pair<int, float>>;
} // namespace

TEST (SuperTapDelay, AQuarterSecondTapDelaysByExactlyTwelveThousandSamples)
{
    for (int blockSize : { 1, 333, 512 })
    {
        SCOPED_TRACE (blockSize);
        DelayFixture f (1);
        f.delay.addTap (std::make_unique<SingleTapDelay> (0.25f, 0.0f, 1.0f, noLowPass, 0.0f));
        f.prepare();
        EXPECT_EQ (f.delay.getTap (0)->getDelaySamples(), 12000);
        const auto out = f.impulseResponse (12100, blockSize);
        EXPECT_EQ (nonZeroSamples (out, 0), (Taps { { 12000, 1.0f } }));
        EXPECT_EQ (nonZeroSamples (out, 1), (Taps { { 12000, 1.0f } }));
    }

    DelayFixture undelayed (1);
    undelayed.delay.addTap (std::make_unique<SingleTapDelay> (0.0f, 0.0f, 1.0f, noLowPass, 0.0f));
    undelayed.prepare();
    EXPECT_EQ (nonZeroSamples (undelayed.impulseResponse (64, 64), 0), (Taps { { 0, 1.0f } }));
}

TEST (SuperTapDelay, OutputIsTheSumOfTheTapsOverTheSumOfTheirGains)
{
    // Taps at 1 ms (48 samples) and 2 ms (96 samples).
    struct Case { float gain1, gain2; float expected1, expected2; };
    for (auto c : { Case { 0.5f, 0.25f, 0.5f / 0.75f, 0.25f / 0.75f },
                    Case { 0.5f, -0.5f, 0.5f, -0.5f } }) // gains summing to 0: the plain sum
    {
        SCOPED_TRACE (testing::Message() << c.gain1 << ", " << c.gain2);
        DelayFixture f (2);
        f.delay.addTap (std::make_unique<SingleTapDelay> (0.001f, 0.0f, c.gain1, noLowPass, 0.0f));
        f.delay.addTap (std::make_unique<SingleTapDelay> (0.002f, 0.0f, c.gain2, noLowPass, 0.0f));
        f.prepare();
        const auto out = f.impulseResponse (200, 64);
        const auto taps = nonZeroSamples (out, 1);
        ASSERT_EQ (taps.size(), 2u);
        EXPECT_EQ (taps[0].first, 48);
        EXPECT_FLOAT_EQ (taps[0].second, c.expected1);
        EXPECT_EQ (taps[1].first, 96);
        EXPECT_FLOAT_EQ (taps[1].second, c.expected2);
        EXPECT_EQ (f.pool.getNumFreeBuffers(), DryBufferPool::initialBuffers);
    }

    DelayFixture silent (2);
    silent.delay.addTap (std::make_unique<SingleTapDelay> (0.001f, 0.0f, 0.0f, noLowPass, 0.0f));
    silent.delay.addTap (std::make_unique<SingleTapDelay> (0.002f, 0.0f, 0.0f, noLowPass, 0.0f));
    silent.prepare();
    EXPECT_TRUE (nonZeroSamples (silent.impulseResponse (200, 64), 0).empty());
}

TEST (SuperTapDelay, BypassedTapsAddTheirUndelayedInput)
{
    DelayFixture f (2);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.001f, 0.0f, 1.0f, noLowPass, 0.0f));
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.002f, 0.0f, 3.0f, noLowPass, 0.0f));
    f.delay.getTap (1)->bypassed = true;
    f.prepare();
    const auto out = f.impulseResponse (200, 64);
    EXPECT_EQ (nonZeroSamples (out, 0), (Taps { { 0, 0.25f }, { 48, 0.25f } }));
}

TEST (SuperTapDelay, TapsPanAndLowPassTheirSignal)
{
    DelayFixture f (1, 480);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.001f, 0.0f, 0.5f, 1000.0f, -0.5f));
    f.prepare();
    EXPECT_FALSE (f.delay.getTap (0)->getLowPass().bypassed);

    // Sixth-order Butterworth at 1 kHz: 200 Hz passes at about 0 dB, 8 kHz is below -100 dB.
    for (double frequency : { 200.0, 8000.0 })
    {
        SCOPED_TRACE (frequency);
        f.delay.reset();
        auto signal = TestSignals::sineBuffer (2, 9600, frequency, rate);
        f.run (signal, 480);

        const auto leftDb = Levels::peakDb (signal, 0, 4800, 4800);
        const auto rightDb = Levels::peakDb (signal, 1, 4800, 4800);
        EXPECT_NEAR (rightDb - leftDb, Levels::toDb (0.5), 0.01); // pan -0.5: right at half gain
        if (frequency < 1000.0)
        {
            EXPECT_NEAR (leftDb, 0.0, 0.02);
        }
        else
        {
            EXPECT_LT (leftDb, -100.0);
        }
    }
}

TEST (SuperTapDelay, SeventhTapOnSixSlotsReportsAndThrows)
{
    DelayFixture f (6);
    for (int i = 0; i < 6; ++i)
        f.delay.addTap (std::make_unique<SingleTapDelay> (0.1f * (float) (i + 1), 0.0f, 1.0f, noLowPass, 0.0f));

    auto extra = std::make_unique<SingleTapDelay> (0.9f, 0.0f, 1.0f, noLowPass, 0.0f);
    testing::internal::CaptureStderr();
    try
    {
        f.delay.addTap (std::move (extra));
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ (error.what(), "Not enough delays for SuperTapDelay");
    }
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Delays OOB at 6 delays\n");
    EXPECT_NE (extra, nullptr); // the caller still owns the tap it could not place
    EXPECT_EQ (f.delay.getNumParameters(), 30);
}

TEST (SuperTapDelay, ProcessBypassedClearsTheMemoriesOnceAfterAudio)
{
    DelayFixture f (2);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.002f, 0.0f, 1.0f, noLowPass, 0.0f));
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.003f, 0.5f, 1.0f, noLowPass, 0.0f));
    f.prepare();
    EXPECT_TRUE (f.delay.isCleared());

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 3, 1.0f);
    f.run (block, 64);
    EXPECT_FALSE (f.delay.isCleared());

    juce::dsp::AudioBlock<float> view (block);
    f.delay.processBypassed (FXContext (view, &f.pool));
    EXPECT_TRUE (f.delay.isCleared());
    f.delay.processBypassed (FXContext (view, &f.pool));
    EXPECT_TRUE (f.delay.isCleared());

    // The impulse stored before the bypass never comes out.
    juce::AudioBuffer<float> after (2, 12000);
    after.clear();
    f.run (after, 64);
    EXPECT_EQ (after.getMagnitude (0, 12000), 0.0f);
    EXPECT_FALSE (f.delay.isCleared());
}

TEST (SuperTapDelay, ParametersAddressTapsInGroupsOfFive)
{
    DelayFixture f (2);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.01f, 0.0f, 0.5f, noLowPass, 0.25f));
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.02f, 0.0f, 0.5f, noLowPass, 0.0f));
    f.delay.setParameter (7, 0.125f);
    EXPECT_EQ (f.delay.getTap (1)->getGain(), 0.125f);
    EXPECT_EQ (f.delay.getParameter (7), 0.125f);
    EXPECT_EQ (f.delay.getParameter (4), 0.25f);
    EXPECT_EQ (f.delay.getParameter (3), 440.0f); // the bypassed low-pass keeps its frequency
    EXPECT_TRUE (f.delay.getTap (0)->getLowPass().bypassed);
    EXPECT_EQ (f.delay.getParameter (12), 0.0f);
    f.delay.setParameter (12, 1.0f); // no third tap: ignored
}

TEST (SingleTapDelay, PitchZeroAtConstructionNeverRunsTheShifter)
{
    SingleTapDelay tap (0.001f, 0.0f, 1.0f, noLowPass, 0.0f);
    tap.setParameter (1, 3.0f);
    EXPECT_FALSE (tap.isPitchEnabled());
    EXPECT_EQ (tap.getParameter (1), 3.0f);
    tap.sampleRate = (float) rate;
    tap.prepare ({ rate, 256, 2 });

    juce::AudioBuffer<float> signal (2, 256);
    for (int i = 0; i < 256; ++i)
        signal.setSample (0, i, (float) std::sin (0.05 * i));
    const auto input = signal;
    juce::dsp::AudioBlock<float> block (signal);
    tap.process (FXContext (block, nullptr));
    for (int i = 48; i < 256; ++i)
        ASSERT_EQ (signal.getSample (0, i), input.getSample (0, i - 48));
}

TEST (SingleTapDelay, TempoMakesTheTimeUnitABar)
{
    DelayFixture f (1);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.25f, 0.0f, 1.0f, noLowPass, 0.0f));
    f.prepare();
    f.delay.tempoChanged (120.0); // a bar of 4 beats lasts 2 s
    EXPECT_EQ (f.delay.getTap (0)->getTimeUnit(), 2.0f);
    EXPECT_EQ (f.delay.getTap (0)->getDelaySamples(), 24000);
    f.delay.tempoChanged (0.0); // ignored
    EXPECT_EQ (f.delay.getTap (0)->getDelaySamples(), 24000);
}

TEST (SuperTapDelay, NonReplacingFormDelaysInputIntoOutput)
{
    DelayFixture f (1);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.001f, 0.0f, 1.0f, noLowPass, 0.0f)); // 48 samples
    f.prepare();

    juce::AudioBuffer<float> in (2, 64), out (2, 64);
    in.clear();
    in.setSample (1, 2, 1.0f);
    juce::dsp::AudioBlock<float> inBlock (in), outBlock (out);

    // Before any in-place block no scratch pool is known: the input passes through.
    f.delay.process (FXContextNonReplacing (inBlock, outBlock));
    EXPECT_EQ (nonZeroSamples (out, 1), (Taps { { 2, 1.0f } }));

    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    f.run (silence, 64); // an in-place block shows the pool
    f.delay.process (FXContextNonReplacing (inBlock, outBlock));
    EXPECT_EQ (nonZeroSamples (out, 1), (Taps { { 50, 1.0f } }));
    EXPECT_EQ (nonZeroSamples (in, 1), (Taps { { 2, 1.0f } })); // the input is left alone
}
