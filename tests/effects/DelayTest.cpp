/*
 * Tests the multi-tap delay by feeding impulses, sines and noise through it and checking the exact
 * samples that come out. DelayFixture sets the slot count, gives the delay a two-channel scratch
 * pool, prepares it at 48 kHz and runs a buffer in place in sub-blocks of a chosen size.
 * nonZeroSamples turns one output channel into position/value pairs, so a whole impulse response
 * can be checked with one EXPECT_EQ. For the block-size test, tapsOneByOne builds a reference by
 * running each tap alone with its own delay line, and firstDifference compares that reference with
 * the delay's output sample by sample.
 */
#include "chain/VocalTaps.h"
#include "effects/SuperTapDelay.h"
#include "processor/DryBufferPool.h"
#include "Levels.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{
// Delay times are in seconds and become samples at this rate: 0.25 s is 12000 samples and 0.001 s
// is 48.
constexpr double rate = 48000.0;
// A negative cutoff passed as a tap's low-pass argument; the parameter test shows that such a
// tap's low-pass reports itself bypassed.
constexpr float noLowPass = -1.0f;

// A stereo delay prepared at 48 kHz with a pool sized for its blocks.
struct DelayFixture
{
    // The slot count is set before any addTap, because addTap throws once the slots are full. The
    // pool gets 2 channels of maxBlock samples, so in-place blocks up to the prepared size have
    // scratch memory.
    explicit DelayFixture (int slots, int maxBlock = 512) : maxBlockSize (maxBlock)
    {
        delay.setNumTaps (slots);
        pool.allocateUnallocated (2, maxBlock);
    }

    // sampleRate is assigned before prepare here and in every test below that prepares a stage
    // directly.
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
            // The last sub-block takes what remains. For example, 12100 samples in blocks of 333
            // gives 36 full blocks (11988 samples) and then 112.
            auto block = whole.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, signal.getNumSamples() - start));
            delay.process (FXContext (block, &pool));
        }
    }

    // The impulse is a unit sample at position 0 (the zero-delay tap below returns exactly { 0, 1
    // }). Anything that would arrive after length samples is cut off.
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
    // Uses exact comparison with zero, so even denormal leakage counts as a sample.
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
    // Block size 1, size 333 (which does not divide 12000) and the full prepared size of 512 must
    // all put the tap on the same sample.
    for (int blockSize : { 1, 333, 512 })
    {
        SCOPED_TRACE (blockSize);
        DelayFixture f (1);
        f.delay.addTap (std::make_unique<SingleTapDelay> (0.25f, 0.0f, 1.0f, noLowPass, 0.0f));
        f.prepare();
        EXPECT_EQ (f.delay.getTap (0)->getDelaySamples(), 12000);
        // The extra 100 samples after 12000 would expose a tap that arrives late or repeats.
        const auto out = f.impulseResponse (12100, blockSize);
        EXPECT_EQ (nonZeroSamples (out, 0), (Taps { { 12000, 1.0f } }));
        EXPECT_EQ (nonZeroSamples (out, 1), (Taps { { 12000, 1.0f } }));
    }

    // A zero time gives no latency: the impulse stays at sample 0.
    DelayFixture undelayed (1);
    undelayed.delay.addTap (std::make_unique<SingleTapDelay> (0.0f, 0.0f, 1.0f, noLowPass, 0.0f));
    undelayed.prepare();
    EXPECT_EQ (nonZeroSamples (undelayed.impulseResponse (64, 64), 0), (Taps { { 0, 1.0f } }));
}

TEST (SuperTapDelay, OutputIsTheSumOfTheTapsOverTheSumOfTheirGains)
{
    // Taps at 1 ms (48 samples) and 2 ms (96 samples).
    struct Case { float gain1, gain2; float expected1, expected2; };
    // With gains 0.5 and 0.25 the sum is 0.75, so the taps come out at 0.5 / 0.75 = 0.667 and 0.25
    // / 0.75 = 0.333.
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
        // Each scratch buffer taken during processing must be back in the pool after the run.
        EXPECT_EQ (f.pool.getNumFreeBuffers(), DryBufferPool::initialBuffers);
    }

    // Both gains are zero, so the sum is zero and the plain sum is used. That sum is silence, not
    // a division by zero.
    DelayFixture silent (2);
    silent.delay.addTap (std::make_unique<SingleTapDelay> (0.001f, 0.0f, 0.0f, noLowPass, 0.0f));
    silent.delay.addTap (std::make_unique<SingleTapDelay> (0.002f, 0.0f, 0.0f, noLowPass, 0.0f));
    silent.prepare();
    EXPECT_TRUE (nonZeroSamples (silent.impulseResponse (200, 64), 0).empty());
}

// The bypassed tap still counts in the gain sum. Tap 0 puts 1 at sample 48 and the bypassed tap
// puts 1 at sample 0; both are divided by 1 + 3 = 4, giving 0.25 at each position.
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
    // A prepared block of 480 samples is 10 ms at 48 kHz, so the 9600-sample sine runs in 20
    // calls.
    DelayFixture f (1, 480);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.001f, 0.0f, 0.5f, 1000.0f, -0.5f));
    f.prepare();
    EXPECT_FALSE (f.delay.getTap (0)->getLowPass().bypassed);

    // Sixth-order Butterworth at 1 kHz: 200 Hz passes at about 0 dB, 8 kHz is below -100 dB.
    for (double frequency : { 200.0, 8000.0 })
    {
        SCOPED_TRACE (frequency);
        // The reset clears the delay line and filter state, so the 200 Hz tail does not carry into
        // the 8 kHz run.
        f.delay.reset();
        auto signal = TestSignals::sineBuffer (2, 9600, frequency, rate);
        f.run (signal, 480);

        // Peaks are measured after the first 4800 samples, once the 48-sample delay and the
        // filter's onset are behind. The single tap's gain of 0.5 is divided by its own gain sum,
        // so the left channel is expected near 0 dB.
        const auto leftDb = Levels::peakDb (signal, 0, 4800, 4800);
        const auto rightDb = Levels::peakDb (signal, 1, 4800, 4800);
        // A ratio of 0.5 is about -6.02 dB, whatever the filter does, because both channels pass
        // the same filter.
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
    // Six taps at 0.1 s to 0.6 s fill all six slots.
    DelayFixture f (6);
    for (int i = 0; i < 6; ++i)
        f.delay.addTap (std::make_unique<SingleTapDelay> (0.1f * (float) (i + 1), 0.0f, 1.0f, noLowPass, 0.0f));

    auto extra = std::make_unique<SingleTapDelay> (0.9f, 0.0f, 1.0f, noLowPass, 0.0f);
    // The error message goes to stderr as well as into the exception, so stderr is captured and
    // checked.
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
    // addTap did not take the pointer when it threw, so the tap is still usable or destroyable by
    // the test.
    EXPECT_NE (extra, nullptr); // the caller still owns the tap it could not place
    // Six taps times five parameters each.
    EXPECT_EQ (f.delay.getNumParameters(), 30);
}

TEST (SuperTapDelay, ProcessBypassedClearsTheMemoriesOnceAfterAudio)
{
    DelayFixture f (2);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.002f, 0.0f, 1.0f, noLowPass, 0.0f));
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.003f, 0.5f, 1.0f, noLowPass, 0.0f));
    f.prepare();
    // A freshly prepared delay counts as cleared.
    EXPECT_TRUE (f.delay.isCleared());

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    // An impulse at sample 3, with taps at 96 and 144 samples, stays inside the delay lines at the
    // end of this 64-sample block.
    block.setSample (0, 3, 1.0f);
    f.run (block, 64);
    EXPECT_FALSE (f.delay.isCleared());

    juce::dsp::AudioBlock<float> view (block);
    f.delay.processBypassed (FXContext (view, &f.pool));
    EXPECT_TRUE (f.delay.isCleared());
    // A second bypassed block keeps the delay cleared and has no other effect.
    f.delay.processBypassed (FXContext (view, &f.pool));
    EXPECT_TRUE (f.delay.isCleared());

    // The impulse stored before the bypass never comes out.
    juce::AudioBuffer<float> after (2, 12000);
    // 12000 samples of silence run far past both delays, so anything left from before the bypass
    // would show.
    after.clear();
    f.run (after, 64);
    EXPECT_EQ (after.getMagnitude (0, 12000), 0.0f);
    // Processing audio again, even silence, marks the memories as no longer cleared.
    EXPECT_FALSE (f.delay.isCleared());
}

TEST (SuperTapDelay, ParametersAddressTapsInGroupsOfFive)
{
    DelayFixture f (2);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.01f, 0.0f, 0.5f, noLowPass, 0.25f));
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.02f, 0.0f, 0.5f, noLowPass, 0.0f));
    // Parameter index = tap × 5 + field, with field 0 time, 1 pitch, 2 gain, 3 low-pass frequency
    // and 4 pan. Index 7 is therefore the gain of tap 1.
    f.delay.setParameter (7, 0.125f);
    EXPECT_EQ (f.delay.getTap (1)->getGain(), 0.125f);
    EXPECT_EQ (f.delay.getParameter (7), 0.125f);
    EXPECT_EQ (f.delay.getParameter (4), 0.25f);
    EXPECT_EQ (f.delay.getParameter (3), 440.0f); // the bypassed low-pass keeps its frequency
    EXPECT_TRUE (f.delay.getTap (0)->getLowPass().bypassed);
    // Index 12 would be the gain of a third tap. With only two taps it reads as 0.
    EXPECT_EQ (f.delay.getParameter (12), 0.0f);
    f.delay.setParameter (12, 1.0f); // no third tap: ignored
}

TEST (SingleTapDelay, PitchZeroAtConstructionNeverRunsTheShifter)
{
    SingleTapDelay tap (0.001f, 0.0f, 1.0f, noLowPass, 0.0f);
    // Index 1 is pitch. The value is stored and read back, but the shifter stays off because pitch
    // was zero at construction.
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
    // After the first 48 samples, which come out of the empty line, the output is exactly the
    // input shifted by 48 samples, so no shifter has touched it.
    for (int i = 48; i < 256; ++i)
        ASSERT_EQ (signal.getSample (0, i), input.getSample (0, i - 48));
}

TEST (SingleTapDelay, TempoMakesTheTimeUnitABar)
{
    DelayFixture f (1);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.25f, 0.0f, 1.0f, noLowPass, 0.0f));
    f.prepare();
    // At 120 bpm a beat is 0.5 s, so a 4-beat bar is 2 s. The tap's 0.25 becomes 0.25 × 2 s ×
    // 48000 = 24000 samples.
    f.delay.tempoChanged (120.0); // a bar of 4 beats lasts 2 s
    EXPECT_EQ (f.delay.getTap (0)->getTimeUnit(), 2.0f);
    EXPECT_EQ (f.delay.getTap (0)->getDelaySamples(), 24000);
    // A tempo of zero leaves the last time unit in place.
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
    // The silent block passes through the delay line too, so it adds nothing that could show up in
    // the next call.
    f.run (silence, 64); // an in-place block shows the pool
    f.delay.process (FXContextNonReplacing (inBlock, outBlock));
    // The impulse at sample 2 comes out 48 samples later, at 50.
    EXPECT_EQ (nonZeroSamples (out, 1), (Taps { { 50, 1.0f } }));
    EXPECT_EQ (nonZeroSamples (in, 1), (Taps { { 2, 1.0f } })); // the input is left alone
}

namespace
{
std::unique_ptr<SingleTapDelay> tapFrom (const VocalTap& t)
{
    // VocalTap stores gain in dB, while the tap constructor takes a linear gain.
    return std::make_unique<SingleTapDelay> (t.time, t.pitch, VocalTaps::linearGain (t.gainDb), t.cutoff, t.pan);
}

// The taps of the doubler and the echo, and one without delay.
std::vector<VocalTap> mixedTaps()
{
    std::vector<VocalTap> taps (VocalTaps::doubler.begin(), VocalTaps::doubler.end());
    taps.insert (taps.end(), VocalTaps::echo.begin(), VocalTaps::echo.end());
    // Adds a zero-time tap at -3 dB with a 2000 Hz low-pass and pan 0.3, so the no-latency path is
    // mixed in as well.
    taps.push_back ({ 0.0f, 0.0f, -3.0f, 2000.0f, 0.3f });
    return taps;
}

// The delay's output computed the plain way: every tap on its own, block by
// block, with its own delay line; the outputs added in tap order and divided
// by the gain sum.
juce::AudioBuffer<float> tapsOneByOne (const std::vector<VocalTap>& taps, const juce::AudioBuffer<float>& input, int blockSize)
{
    std::vector<std::unique_ptr<SingleTapDelay>> singles;
    float gainSum = 0.0f;
    for (const auto& t : taps)
    {
        singles.push_back (tapFrom (t));
        singles.back()->sampleRate = (float) rate;
        // Each reference tap is prepared for exactly the block size it will be given and runs
        // without a pool.
        singles.back()->prepare ({ rate, (juce::uint32) blockSize, 2 });
        gainSum += singles.back()->getGain();
    }

    juce::AudioBuffer<float> sum (2, input.getNumSamples()), tapOutput (2, blockSize);
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
        for (size_t k = 0; k < singles.size(); ++k)
        {
            for (int ch = 0; ch < 2; ++ch)
                tapOutput.copyFrom (ch, 0, input, ch, start, n);
            juce::dsp::AudioBlock<float> block (tapOutput.getArrayOfWritePointers(), 2, (size_t) n);
            singles[k]->process (FXContext (block, nullptr));
            for (int ch = 0; ch < 2; ++ch)
            {
                if (k == 0)
                    sum.copyFrom (ch, start, tapOutput, ch, 0, n);
                else
                    sum.addFrom (ch, start, tapOutput, ch, 0, n);
            }
        }
        // The sum is built in tap order and scaled only after every tap of the block has been
        // added. The comparison below is exact, and float results depend on the order of
        // operations.
        juce::dsp::AudioBlock<float> (sum).getSubBlock ((size_t) start, (size_t) n).multiplyBy (1.0f / gainSum);
    }
    return sum;
}

// Returns the first sample index at which any channel differs, or -1 if none does. It assumes both
// buffers have the same size.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}
} // namespace

// The delay works ahead of the host in chunks of its own; the samples must
// not depend on that, nor on the host's block sizes.
TEST (SuperTapDelay, WorkingAheadGivesTheSamplesOfEveryTapRunBlockByBlock)
{
    const auto taps = mixedTaps();
    // A fixed seed makes both the noise and the random block lengths repeatable.
    std::mt19937 random (11);
    juce::AudioBuffer<float> input (2, 60000);
    TestSignals::fillNoise (input, random, 0.5f);
    const auto expected = tapsOneByOne (taps, input, 64);

    struct Case { int preparedBlock; int smallest, largest; };
    // The cases cover calls equal to the prepared size, calls from 1 up to 700 (larger than the
    // prepared 512), calls from 1 up to the prepared size, and large fixed calls.
    for (const auto c : { Case { 32, 32, 32 }, Case { 512, 1, 700 }, Case { 64, 1, 64 }, Case { 1024, 1024, 1024 } })
    {
        SCOPED_TRACE (testing::Message() << "prepared " << c.preparedBlock << ", calls " << c.smallest << " to " << c.largest);
        DelayFixture f ((int) taps.size(), c.preparedBlock);
        for (const auto& t : taps)
            f.delay.addTap (tapFrom (t));
        f.prepare();

        auto output = input;
        juce::dsp::AudioBlock<float> whole (output);
        std::uniform_int_distribution<int> length (c.smallest, c.largest);
        for (int start = 0; start < output.getNumSamples();)
        {
            // The random length is cut to what remains, so the last call may be shorter than
            // smallest.
            const auto n = juce::jmin (length (random), output.getNumSamples() - start);
            auto block = whole.getSubBlock ((size_t) start, (size_t) n);
            f.delay.process (FXContext (block, &f.pool));
            start += n;
        }
        EXPECT_EQ (firstDifference (output, expected), -1);
    }
}

TEST (SuperTapDelay, ANewDelayTimeStartsTheTapWithAnEmptyLine)
{
    // One tap of 48 samples in a memory prepared for it; the new times need
    // no more memory (57 samples) and more than there is (960 samples).
    for (const float newTime : { 0.0012f, 0.02f })
    {
        SCOPED_TRACE (newTime);
        DelayFixture f (1, 64);
        f.delay.addTap (std::make_unique<SingleTapDelay> (0.001f, 0.0f, 1.0f, noLowPass, 0.0f));
        f.prepare();

        // The impulse at sample 100 would come out at 148, after the time change. The test expects
        // it to be dropped, since the new line starts empty.
        auto before = TestSignals::impulse (2, 128, 100); // due at 148, after the change
        f.run (before, 64);
        // At 48 kHz, 0.0012 s is 57.6 samples, which gives 57 by this test's own count, and 0.02 s
        // is 960 samples.
        f.delay.setParameter (0, newTime);
        const auto newDelay = f.delay.getTap (0)->getDelaySamples();

        // 2048 samples hold the new impulse at 10 + 960 even for the larger time.
        auto after = TestSignals::impulse (2, 2048, 10);
        f.run (after, 64);
        EXPECT_EQ (nonZeroSamples (after, 0), (Taps { { 10 + newDelay, 1.0f } }));
    }
}

TEST (SuperTapDelay, AMonoBlockIntoAStereoDelayDelaysItsOneChannel)
{
    // Blocks longer than a tap's chunk, with fewer channels than prepared: the
    // missing channel is kept as silence.
    DelayFixture f (1, 1024);
    f.delay.addTap (std::make_unique<SingleTapDelay> (0.01f, 0.0f, 1.0f, noLowPass, 0.0f)); // 480 samples
    f.prepare();
    auto mono = TestSignals::impulse (1, 2048, 100);
    f.run (mono, 1024);
    // 100 + 480 = 580. The mono channel is delayed as a whole, with no error and no extra samples,
    // even though the delay was prepared for stereo.
    EXPECT_EQ (nonZeroSamples (mono, 0), (Taps { { 580, 1.0f } }));
}
