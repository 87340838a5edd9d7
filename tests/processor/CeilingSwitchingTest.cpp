// Switching the output ceiling while audio plays: the output crossfades between
// the undelayed and the limited signal, with no step beyond the music's own and
// no gap longer than the fade; the latency follows every switch; a restored
// state and a switch before any audio start in the new mode at once; the value
// to switch back on to lives with the processor; nothing allocates or latches
// a bad sample on the way.
#include "effects/RTTruePeakLimiter.h"
#include "processor/OutputCeiling.h"
#include "processor/OutputCeilingStage.h"
#include "AllocationCounter.h"
#include "Levels.h"
#include "ProcessorHarness.h"
#include "StateBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
struct Switch
{
    double seconds;
    std::optional<float> ceiling;
};

struct Rendered
{
    juce::AudioBuffer<float> output;
    // The block boundary where each switch took effect, and what it set.
    std::vector<int> at;
    std::vector<bool> on;
};

// The limiter's look-ahead at this rate, as a freshly prepared one reports it.
int lookAheadAt (double rate)
{
    RTTruePeakLimiter limiter;
    limiter.sampleRate = (float) rate;
    limiter.prepare ({ rate, 512, 2 });
    return limiter.getLatencySamples();
}

int fadeSamplesAt (double rate) { return (int) std::lround (OutputCeilingStage::fadeSeconds * rate); }

// A processor whose chain leaves a tone a tone: every macro at 0, so no
// doubler, reverb or echo beats with it.
struct PlainProcessor : ProcessorHarness
{
    PlainProcessor (double rate, int block) : ProcessorHarness (rate, block)
    {
        for (int i = 0; i <= (int) deEssIndex; ++i)
            parameter (i).setValueNotifyingHost (0.0f);
    }
};

juce::AudioBuffer<float> stereoTone (double rate, double frequency, float amplitude, double seconds)
{
    const auto samples = (int) std::lround (seconds * rate);
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        buffer.setSample (0, i, amplitude * (float) std::sin (phase));
        buffer.setSample (1, i, amplitude * (float) std::cos (phase));
    }
    return buffer;
}

// Plays `input` through the processor block by block; each switch takes effect
// at the first block boundary at or after its time, and the latency the host
// hears is checked right after it.
Rendered play (ProcessorHarness& h, double rate, const juce::AudioBuffer<float>& input, int block, const std::vector<Switch>& switches)
{
    const auto lookAhead = lookAheadAt (rate);
    Rendered r { input, {}, {} };
    size_t next = 0;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        bool switched = false;
        while (next < switches.size() && std::lround (switches[next].seconds * rate) <= start)
        {
            h.processor.setOutputCeiling (switches[next++].ceiling);
            switched = true;
        }
        if (switched)
        {
            const bool on = h.processor.getOutputCeiling().has_value();
            EXPECT_EQ (h.processor.getLatencySamples(), on ? lookAhead : 0) << "after the switch at sample " << start;
            if (r.on.empty() || r.on.back() != on)
            {
                r.at.push_back (start);
                r.on.push_back (on);
            }
        }
        juce::AudioBuffer<float> view (r.output.getArrayOfWritePointers(), 2, start, std::min (block, input.getNumSamples() - start));
        h.process (view);
    }
    return r;
}

float largestStep (const juce::AudioBuffer<float>& b, int channel, int first, int end)
{
    float largest = 0.0f;
    for (int i = std::max (1, first); i < end; ++i)
        largest = std::max (largest, std::abs (b.getSample (channel, i) - b.getSample (channel, i - 1)));
    return largest;
}

// The level over the last period at each sample: the largest magnitude in it.
std::vector<float> envelope (const juce::AudioBuffer<float>& b, int channel, int period)
{
    std::vector<float> level ((size_t) b.getNumSamples(), 0.0f);
    for (int i = period; i < b.getNumSamples(); ++i)
    {
        float peak = 0.0f;
        for (int k = i - period + 1; k <= i; ++k)
            peak = std::max (peak, std::abs (b.getSample (channel, k)));
        level[(size_t) i] = peak;
    }
    return level;
}

// The longest stretch in [first, end) where the level stays under `floor`.
int longestDrop (const std::vector<float>& level, int first, int end, float floor)
{
    int longest = 0, run = 0;
    for (int i = first; i < end; ++i)
    {
        run = level[(size_t) i] < floor ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

float samplePeak (const juce::AudioBuffer<float>& b, int first, int end)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = first; i < end; ++i)
            peak = std::max (peak, std::abs (b.getSample (ch, i)));
    return peak;
}

// The tone played with the ceiling on, off, on, turned back 3 ms into a fade,
// and on once more; the chain settles for 0.3 s first.
const std::vector<Switch> schedule { { 0.30, 0.0f }, { 0.36, std::nullopt }, { 0.42, 0.0f },
                                     { 0.423, std::nullopt }, { 0.48, 0.0f } };
constexpr double playedSeconds = 0.56;
constexpr double settledSeconds = 0.25;
} // namespace

// A tone under the ceiling, at block sizes that hold a fade in many blocks,
// within one, or across a boundary: no sample step beyond 1.5 times the
// tone's own largest, the level never below -6 dB for longer than a fade,
// and between the switches the output is the tone, delayed by the reported
// latency while on. The tones: a low one, one whose copy delayed by the
// look-ahead is in opposite phase (the fade's deepest dip), and 440 Hz.
TEST (CeilingSwitching, ATonePassesEverySwitchWithoutStepOrGap)
{
    struct Setup { double rate; int block; };
    for (const auto setup : { Setup { 48000.0, 32 }, Setup { 48000.0, 512 }, Setup { 44100.0, 300 } })
        for (double frequency : { 110.0, 0.5 / RTTruePeakLimiter::lookAheadSeconds, 440.0 })
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz at " << setup.rate << " Hz, blocks of " << setup.block);
            const auto input = stereoTone (setup.rate, frequency, 0.25f, playedSeconds);
            PlainProcessor reference (setup.rate, setup.block), switched (setup.rate, setup.block);
            const auto off = play (reference, setup.rate, input, setup.block, {});
            const auto run = play (switched, setup.rate, input, setup.block, schedule);
            ASSERT_GE (run.at.size(), 3u);

            const auto first = (int) std::lround (settledSeconds * setup.rate);
            const auto end = input.getNumSamples();
            const auto period = (int) std::ceil (setup.rate / frequency);
            const auto lookAhead = lookAheadAt (setup.rate);
            const auto fade = fadeSamplesAt (setup.rate);
            for (int ch = 0; ch < 2; ++ch)
            {
                SCOPED_TRACE (testing::Message() << "channel " << ch);
                const auto toneStep = largestStep (off.output, ch, first, end);
                EXPECT_LE (largestStep (run.output, ch, first, end), 1.5f * toneStep);

                const auto toneLevel = envelope (off.output, ch, period);
                const auto lowest = *std::min_element (toneLevel.begin() + first, toneLevel.end());
                ASSERT_GT (lowest, 0.9f * *std::max_element (toneLevel.begin() + first, toneLevel.end())) << "the tone should be steady";
                EXPECT_LE (longestDrop (envelope (run.output, ch, period), first, end, 0.5f * lowest), fade);

                // Settled between the switches: the tone itself, or delayed by the look-ahead.
                for (size_t k = 0; k < run.at.size(); ++k)
                {
                    const auto settledFrom = run.at[k] + fade + lookAhead;
                    const auto settledTo = k + 1 < run.at.size() ? run.at[k + 1] : end;
                    const auto delay = run.on[k] ? lookAhead : 0;
                    for (int i = settledFrom; i < settledTo; ++i)
                        ASSERT_NEAR (run.output.getSample (ch, i), off.output.getSample (ch, i - delay), 1.0e-6f)
                            << "sample " << i << ", switched " << (run.on[k] ? "on" : "off") << " at " << run.at[k];
                }
            }
        }
}

// Over the ceiling: once the limiter has seen one look-ahead of the tone after
// the switch, the fade stays under the ceiling, since the undelayed side is
// turned down with the limiter's gain; switching off brings the level back
// over the fade, not at once.
TEST (CeilingSwitching, FadingInStaysUnderTheCeiling)
{
    for (int block : { 32, 512 })
        for (double frequency : { 110.0, 440.0 })
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz, blocks of " << block);
            const double rate = 48000.0;
            const auto input = stereoTone (rate, frequency, 1.0f, playedSeconds);
            PlainProcessor reference (rate, block);
            const auto off = play (reference, rate, input, block, {});
            const auto first = (int) std::lround (settledSeconds * rate);
            const auto tonePeak = samplePeak (off.output, first, input.getNumSamples());
            const auto ceilingDb = std::round (10.0f * (juce::Decibels::gainToDecibels (tonePeak) - 6.0f)) / 10.0f;
            ASSERT_GT (ceilingDb, OutputCeiling::lowestDb);
            const auto ceiling = juce::Decibels::decibelsToGain (ceilingDb + 0.1f);

            PlainProcessor switched (rate, block);
            const auto run = play (switched, rate, input, block, { { 0.30, ceilingDb }, { 0.40, std::nullopt }, { 0.48, ceilingDb } });
            ASSERT_EQ (run.at.size(), 3u);
            const auto lookAhead = lookAheadAt (rate);
            EXPECT_LE (samplePeak (run.output, run.at[0] + lookAhead, run.at[1]), ceiling);
            EXPECT_LE (samplePeak (run.output, run.at[2] + lookAhead, input.getNumSamples()), ceiling);

            // Off: the tone is back at its level after the fade, and got there without a step.
            EXPECT_GT (samplePeak (run.output, run.at[1] + fadeSamplesAt (rate), run.at[2]), 1.5f * ceiling);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_LE (largestStep (run.output, ch, first, input.getNumSamples()),
                           1.5f * largestStep (off.output, ch, first, input.getNumSamples()));
        }
}

// A state restored while audio plays sets the ceiling without a fade: on, the
// limiter starts from silence after a preparation (its look-ahead empty),
// then plays the tone delayed; off, the next block is the tone itself. The
// same holds for a switch before the first block.
TEST (CeilingSwitching, RestoredStatesAndFirstBlocksStartWithoutAFade)
{
    const double rate = 48000.0;
    const int block = 256;
    const auto lookAhead = lookAheadAt (rate);
    const auto input = stereoTone (rate, 440.0, 0.25f, 0.2);

    PlainProcessor source (rate, block);
    source.processor.setOutputCeiling (-0.5f);
    const auto withCeiling = source.saveState();
    source.processor.setOutputCeiling (std::nullopt);
    const auto withoutCeiling = source.saveState();

    // The reference gets the same restores, with the ceiling off.
    PlainProcessor reference (rate, block), restored (rate, block);
    auto off = input, run = input;
    const int onAt = 20 * block, offAt = 30 * block;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        if (start == onAt || start == offAt)
        {
            reference.loadState (withoutCeiling);
            restored.loadState (start == onAt ? withCeiling : withoutCeiling);
            EXPECT_EQ (restored.processor.getLatencySamples(), start == onAt ? lookAhead : 0);
        }
        const auto length = std::min (block, input.getNumSamples() - start);
        juce::AudioBuffer<float> a (off.getArrayOfWritePointers(), 2, start, length), b (run.getArrayOfWritePointers(), 2, start, length);
        reference.process (a);
        restored.process (b);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = onAt; i < onAt + lookAhead; ++i)
            ASSERT_EQ (run.getSample (ch, i), 0.0f) << "sample " << i;
        for (int i = onAt + lookAhead; i < offAt; ++i)
            ASSERT_NEAR (run.getSample (ch, i), off.getSample (ch, i - lookAhead), 1.0e-6f) << "sample " << i;
        for (int i = offAt; i < input.getNumSamples(); ++i)
            ASSERT_EQ (run.getSample (ch, i), off.getSample (ch, i)) << "sample " << i;
    }

    // Switched on before any audio, and again after a new preparation: no fade either.
    PlainProcessor early (rate, block);
    early.processor.setOutputCeiling (0.0f);
    for (bool prepareAgain : { false, true })
    {
        SCOPED_TRACE (prepareAgain ? "after a new preparation" : "first block");
        if (prepareAgain)
            early.processor.prepareToPlay (rate, 2 * block);
        auto first = stereoTone (rate, 440.0, 0.25f, 0.05), plain = first;
        early.process (first);
        PlainProcessor fresh (rate, prepareAgain ? 2 * block : block);
        fresh.process (plain);
        for (int i = 0; i < lookAhead; ++i)
            ASSERT_EQ (first.getSample (0, i), 0.0f) << "sample " << i;
        for (int i = lookAhead; i < first.getNumSamples(); ++i)
            ASSERT_NEAR (first.getSample (0, i), plain.getSample (0, i - lookAhead), 1.0e-6f) << "sample " << i;
    }
}

// The value a switch turns back on to is the processor's, for the instance's
// life: the last ceiling in effect, set by the user or a restored state, and
// never written to the state.
TEST (CeilingSwitching, SwitchBackValueLivesWithTheProcessor)
{
    ProcessorHarness h;
    const auto fresh = StateBlock::textOf (h.saveState());
    EXPECT_EQ (h.processor.getOutputCeilingSwitchBackDb(), -1.0f);

    h.processor.setOutputCeiling (-4.33f);
    h.processor.setOutputCeiling (std::nullopt);
    EXPECT_EQ (h.processor.getOutputCeilingSwitchBackDb(), -4.3f);
    EXPECT_EQ (StateBlock::textOf (h.saveState()), fresh);

    ProcessorHarness other;
    other.processor.setOutputCeiling (-2.5f);
    h.loadState (other.saveState());
    EXPECT_EQ (h.processor.getOutputCeilingSwitchBackDb(), -2.5f);
    h.loadState (StateBlock::from (fresh));
    EXPECT_EQ (h.processor.getOutputCeiling(), std::nullopt);
    EXPECT_EQ (h.processor.getOutputCeilingSwitchBackDb(), -2.5f);
}

// Switching on and off every few blocks (fades turned back half-way), through
// bypassed blocks and a bypassed block of NaN and infinities in a fade: the
// audio thread allocates nothing, the output stays finite, and the fades go
// on without latching a bad sample.
TEST (CeilingSwitching, SwitchingWhileBlocksRunAllocatesNothingAndStaysFinite)
{
    const double rate = 48000.0;
    const int block = 32;
    PlainProcessor h (rate, block);
    auto signal = stereoTone (rate, 440.0, 0.9f, 0.3);
    h.value<outputGainIndex>().setPlainValueAndNotify (12.0f, true);

    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    for (int start = 0, k = 0; start + block <= signal.getNumSamples(); start += block, ++k)
    {
        if (k % 9 == 4)
            h.processor.setOutputCeiling (h.processor.getOutputCeiling() ? std::nullopt : std::optional<float> (-3.0f));
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, block);
        const bool bypassed = k % 9 == 5 || k % 9 == 6;
        if (bypassed && k % 18 == 5)
        {
            view.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
            view.setSample (1, 9, -std::numeric_limits<float>::infinity());
        }
        {
            ScopedAllocationCounter counter;
            if (bypassed)
                h.processor.processBlockBypassed (view, midi);
            else
                h.processor.processBlock (view, midi);
            allocations += counter.getCount();
        }
        // The bypassed blocks all fall in fades, whose undelayed side must not pass the bad samples.
        ASSERT_TRUE (Levels::allFinite (view)) << "block " << k;
    }
    EXPECT_EQ (allocations, 0u);
}
