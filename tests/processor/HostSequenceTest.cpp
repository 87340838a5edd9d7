// Host sequences that once lost audio or settings: a fresh start after every
// preparation, non-finite input and parameter values, empty blocks, a
// bypassed block between tails, and re-preparations around offline bounces.
#include "ProcessorHarness.h"
#include "Levels.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 48000.0;

// Renders `seconds` of a sine at `hz` and `amplitude` from its first sample,
// in blocks of `block`, and returns the left output channel.
std::vector<float> renderSine (ProcessorHarness& h, double sampleRate, int block, double seconds, double hz, float amplitude)
{
    const auto total = (int) (seconds * sampleRate);
    std::vector<float> out;
    out.reserve ((size_t) total);
    juce::AudioBuffer<float> buffer (2, block);
    for (int start = 0; start < total; start += block)
    {
        const auto length = std::min (block, total - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, length);
        TestSignals::fillSine (view, hz, sampleRate, amplitude, start);
        h.process (view);
        out.insert (out.end(), view.getReadPointer (0), view.getReadPointer (0) + length);
    }
    return out;
}

double rmsDb (const std::vector<float>& x, double sampleRate, double from, double to)
{
    const auto first = (size_t) (from * sampleRate), last = (size_t) (to * sampleRate);
    double sum = 0.0;
    for (auto i = first; i < last; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (last - first) + 1e-30);
}

// Doubler, Reverb and Delay off: what is left is the filtered, compressed voice.
void setDryDefaults (ProcessorHarness& h)
{
    h.value<doublerIndex>().setPlainValueAndNotify (0.0f, true);
    h.value<reverbIndex>().setPlainValueAndNotify (0.0f, true);
    h.value<delayIndex>().setPlainValueAndNotify (0.0f, true);
}

// Seeded white noise, `seconds` long, in a stereo buffer.
juce::AudioBuffer<float> makeNoise (double seconds, float amplitude, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// Feeds the whole buffer in blocks of `block` and returns the output.
juce::AudioBuffer<float> run (ProcessorHarness& h, juce::AudioBuffer<float> buffer, int block = 512)
{
    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, std::min (block, buffer.getNumSamples() - start));
        h.process (view);
    }
    return buffer;
}

juce::AudioBuffer<float> silence (double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    buffer.clear();
    return buffer;
}

double rmsDb (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    return 10.0 * std::log10 (sum / (buffer.getNumChannels() * (double) buffer.getNumSamples()) + 1e-30);
}

double differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto difference = a;
    for (int ch = 0; ch < 2; ++ch)
        difference.addFrom (ch, 0, b, ch, 0, b.getNumSamples(), -1.0f);
    return rmsDb (difference) - rmsDb (b);
}

void setEchoAndReverbOnly (ProcessorHarness& h)
{
    for (auto index : { 0, 1, 2, 3, 6, 7 })
        h.parameter (index).setValue (0.0f);
    h.value<reverbIndex>().setPlainValueAndNotify (1.0f, true);
    h.value<delayIndex>().setPlainValueAndNotify (1.0f, true);
}
} // namespace

//==============================================================================
// The filters start where the chain puts them, after any preparation: a
// steady tone is at its steady level from the first 30 ms on (it used to be
// 43 dB low there while the input high-pass glided down from its placeholder).

TEST (HostSequence, EveryPreparationStartsSettled)
{
    struct Case { const char* name; double firstRate; int firstBlock; double rate; int block; };
    for (auto c : { Case { "first preparation", 48000.0, 512, 48000.0, 512 },
                    Case { "another block size", 48000.0, 512, 48000.0, 128 },
                    Case { "another sample rate", 48000.0, 512, 44100.0, 512 } })
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h (c.firstRate, c.firstBlock);
        setDryDefaults (h);
        if (c.block != c.firstBlock || c.rate != c.firstRate)
        {
            renderSine (h, c.firstRate, c.firstBlock, 0.3, 1000.0, 0.1f);
            h.processor.prepareToPlay (c.rate, c.block);
        }

        const auto out = renderSine (h, c.rate, c.block, 1.1, 300.0, 0.1f);
        EXPECT_NEAR (rmsDb (out, c.rate, 0.03, 0.06), rmsDb (out, c.rate, 1.0, 1.1), 1.0);
    }
}

// Values a host restores between the preparation and the first block are
// where the filters start, too.
TEST (HostSequence, StateRestoredBeforeTheFirstBlockStartsSettled)
{
    ProcessorHarness source;
    setDryDefaults (source);
    source.value<genderIndex>().setPlainValueAndNotify (true, true);
    source.value<clarityIndex>().setPlainValueAndNotify (0.9f, true);
    source.value<focusIndex>().setPlainValueAndNotify (0.8f, true);
    source.value<fatIndex>().setPlainValueAndNotify (0.7f, true);
    const auto state = source.saveState();

    ProcessorHarness h;
    h.loadState (state);
    const auto out = renderSine (h, rate, 512, 1.1, 300.0, 0.1f);
    EXPECT_NEAR (rmsDb (out, rate, 0.03, 0.06), rmsDb (out, rate, 1.0, 1.1), 1.0);
}

// After the first block a change glides as before (no jump, no click).
TEST (HostSequence, ChangesAfterTheFirstBlockStillGlide)
{
    ProcessorHarness h;
    renderSine (h, rate, 512, 0.05, 300.0, 0.1f);
    h.value<genderIndex>().setPlainValueAndNotify (true, true);
    renderSine (h, rate, 512, 0.01, 300.0, 0.1f);
    EXPECT_TRUE (h.processor.getChain().inputHighPass().getFilter()->isSmoothingActive());
}

//==============================================================================
// Non-finite samples are silence from where the block enters the chain: the
// output equals, sample for sample, that of a twin fed zeros in their place.

TEST (HostSequence, NonFiniteInputIsSilenceToTheChain)
{
    ProcessorHarness h, twin;
    for (auto* p : { &h, &twin })
    {
        p->value<doublerIndex>().setPlainValueAndNotify (1.0f, true);
        p->value<reverbIndex>().setPlainValueAndNotify (0.5f, true);
        p->value<delayIndex>().setPlainValueAndNotify (0.5f, true);
        p->value<inputGainIndex>().setPlainValueAndNotify (20.0f, true);
    }

    auto bad = makeNoise (0.2, 0.05f, 7);
    auto clean = bad;
    const float inf = std::numeric_limits<float>::infinity();
    // A huge finite sample becomes an infinity at +20 dB: it counts as bad too.
    const std::pair<int, float> badSamples[] = { { 100, std::numeric_limits<float>::quiet_NaN() }, { 3000, inf },
                                                  { 3001, -inf }, { 5000, 3.0e38f }, { 7000, -3.0e38f } };
    for (auto [index, value] : badSamples)
        for (int ch = 0; ch < 2; ++ch)
        {
            bad.setSample (ch, index, value);
            clean.setSample (ch, index, 0.0f);
        }

    const auto outBad = run (h, bad), outClean = run (twin, clean);
    EXPECT_TRUE (Levels::allFinite (outBad));
    EXPECT_TRUE (std::isfinite (h.processor.getInputLevel()));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < outBad.getNumSamples(); ++i)
            ASSERT_EQ (outBad.getSample (ch, i), outClean.getSample (ch, i)) << ch << ", " << i;

    const auto tailBad = run (h, silence (1.5)), tailClean = run (twin, silence (1.5));
    EXPECT_TRUE (Levels::allFinite (tailBad));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < tailBad.getNumSamples(); ++i)
            ASSERT_EQ (tailBad.getSample (ch, i), tailClean.getSample (ch, i)) << ch << ", " << i;
}

// A bypassed block is passed on untouched, bad samples and all.
TEST (HostSequence, BypassedBlocksStayUntouched)
{
    ProcessorHarness h;
    auto block = makeNoise (0.01, 0.1f, 3);
    block.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
    block.setSample (1, 9, std::numeric_limits<float>::infinity());
    const auto original = block;
    h.processor.setBypassSwitch (true);
    h.process (block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            ASSERT_EQ (juce::String (block.getSample (ch, i)), juce::String (original.getSample (ch, i)));
}

//==============================================================================
// A non-finite value from the host is ignored: the parameter keeps its value,
// nothing hears of it, and the sound stays finite.

TEST (HostSequence, NonFiniteHostValuesAreIgnored)
{
    ProcessorHarness h;
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++calls; }
        void parameterGestureChanged (int, bool) override {}
        int calls = 0;
    } listener;

    for (int index = 0; index < 11; ++index)
    {
        SCOPED_TRACE (index);
        auto& parameter = h.parameter (index);
        parameter.setValue (0.75f);
        parameter.addListener (&listener);
        for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() })
        {
            parameter.setValue (bad);
            EXPECT_EQ (parameter.getValue(), 0.75f);
        }
        parameter.removeListener (&listener);
    }
    EXPECT_EQ (listener.calls, 0);
    EXPECT_TRUE (h.value<genderIndex>().getPlainValue());
    EXPECT_FLOAT_EQ (h.value<inputGainIndex>().getPlainValue(), 10.0f);

    auto out = run (h, makeNoise (0.1, 0.1f, 5));
    EXPECT_TRUE (Levels::allFinite (out));
    EXPECT_GT (rmsDb (out), -60.0);
}

//==============================================================================
// A block of 0 samples (VST3 hosts flush parameter changes with them) changes
// nothing: the tails ring on as in a twin that never saw it.

TEST (HostSequence, EmptyBlocksLeaveTailsAndMetersAlone)
{
    for (bool bypassedCall : { false, true })
    {
        SCOPED_TRACE (bypassedCall ? "processBlockBypassed" : "processBlock");
        ProcessorHarness h, twin;
        for (auto* p : { &h, &twin })
        {
            setEchoAndReverbOnly (*p);
            run (*p, makeNoise (0.2, 0.3f, 11));
            run (*p, silence (0.05));
        }

        const auto inputLevel = h.processor.getInputLevel(), outputLevel = h.processor.getOutputLevel();
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        h.parameter (outputGainIndex).setValue (0.6f);
        twin.parameter (outputGainIndex).setValue (0.6f);
        if (bypassedCall)
            h.processor.processBlockBypassed (empty, midi);
        else
            h.processor.processBlock (empty, midi);
        EXPECT_EQ (h.processor.getInputLevel(), inputLevel);
        EXPECT_EQ (h.processor.getOutputLevel(), outputLevel);

        const auto tail = run (h, silence (1.5)), twinTail = run (twin, silence (1.5));
        EXPECT_GT (rmsDb (twinTail), -60.0);
        EXPECT_LT (differenceDb (tail, twinTail), -80.0);
    }
}

//==============================================================================
// One block the plug-in does not process clears the echo and the reverb: the
// tail after it is at least 60 dB below that of a twin without it.

TEST (HostSequence, OneBypassedBlockClearsTheTails)
{
    for (bool viaSwitch : { false, true })
    {
        SCOPED_TRACE (viaSwitch ? "state's Bypass switch" : "host bypass");
        ProcessorHarness h, twin;
        for (auto* p : { &h, &twin })
        {
            setEchoAndReverbOnly (*p);
            run (*p, makeNoise (0.2, 0.3f, 13));
            run (*p, silence (0.15));
        }

        auto block = silence (512.0 / rate);
        if (viaSwitch)
        {
            h.processor.setBypassSwitch (true);
            h.process (block);
            h.processor.setBypassSwitch (false);
        }
        else
        {
            juce::MidiBuffer midi;
            h.processor.processBlockBypassed (block, midi);
        }
        run (twin, silence (512.0 / rate));

        const auto tail = run (h, silence (1.5)), twinTail = run (twin, silence (1.5));
        EXPECT_LT (rmsDb (tail) - rmsDb (twinTail), -60.0) << rmsDb (tail) << " against " << rmsDb (twinTail);
    }
}

//==============================================================================
// A re-preparation tells the host nothing: JUCE's VST3 client would send the
// news one process call late as the plug-in's own edits and undo whatever the
// host set in between. A restored state tells it only of values that changed.

namespace
{
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<int> changed;
};
} // namespace

TEST (HostSequence, RepreparingNotifiesTheHostOfNothing)
{
    ProcessorHarness h (48000.0, 512);
    for (int index = 0; index < 11; ++index)
        h.parameter (index).setValue (0.1f + 0.07f * (float) index);

    ChangeCounter counter;
    h.processor.addListener (&counter);
    h.processor.prepareToPlay (48000.0, 8192);
    h.processor.prepareToPlay (48000.0, 512);
    h.processor.prepareToPlay (44100.0, 512);
    EXPECT_TRUE (counter.changed.empty());

    for (int index = 0; index < 11; ++index)
        EXPECT_FLOAT_EQ (h.parameter (index).getValue(), 0.1f + 0.07f * (float) index) << index;
    EXPECT_TRUE (h.value<genderIndex>().getPlainValue());
    h.processor.removeListener (&counter);
}

TEST (HostSequence, RestoringAStateNotifiesOnlyChangedValues)
{
    ProcessorHarness h;
    h.value<reverbIndex>().setPlainValueAndNotify (0.4f, true);
    auto state = h.saveState();

    ChangeCounter counter;
    h.processor.addListener (&counter);
    h.loadState (state);
    EXPECT_TRUE (counter.changed.empty());

    h.value<fatIndex>().setPlainValueAndNotify (0.9f, true);
    counter.changed.clear();
    h.loadState (state);
    EXPECT_EQ (counter.changed, std::vector<int> { fatIndex });
    h.processor.removeListener (&counter);
}
