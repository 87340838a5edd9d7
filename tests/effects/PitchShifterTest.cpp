#include "effects/MinorPitchShifter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine (double frequency, int length) { return TestSignals::sine (length, frequency, rate); }

void prepareShifter (MinorPitchShifter& shifter, float semitones)
{
    shifter.setParameter (0, semitones);
    shifter.sampleRate = (float) rate;
    shifter.prepare ({ rate, 512, 1 });
}

// Shifts `signal` in place in blocks; counts the times the playing head changed.
int shiftInBlocks (MinorPitchShifter& shifter, std::vector<float>& signal, int blockSize)
{
    int headChanges = 0;
    int previousState = shifter.getFadeState();
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        float* channels[] = { signal.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 1, juce::jmin ((size_t) blockSize, signal.size() - start));
        shifter.process (FXContext (block, nullptr));

        const auto state = shifter.getFadeState();
        if ((previousState == 1 && state == 2) || (previousState == 3 && state == 0))
            ++headChanges;
        previousState = state;
    }
    return headChanges;
}

// Frequency from the rising zero crossings of signal[from, to), each placed by linear interpolation.
double measureFrequency (const std::vector<float>& signal, size_t from, size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        const double a = signal[i - 1], b = signal[i];
        if (a < 0.0 && b >= 0.0)
        {
            const auto t = (double) (i - 1) + a / (a - b);
            if (crossings++ == 0)
                first = t;
            last = t;
        }
    }
    return (crossings - 1) * rate / (last - first);
}
} // namespace

TEST (MinorPitchShifter, ZeroSemitonesIsTheIdentity)
{
    MinorPitchShifter shifter;
    prepareShifter (shifter, 0.0f);
    EXPECT_EQ (shifter.getBufferLength(), 4800);
    EXPECT_EQ (shifter.getReadPosition (1), 2400.0);

    auto signal = sine (1000.0, 4096);
    const auto original = signal;
    shiftInBlocks (shifter, signal, 100);
    EXPECT_EQ (signal, original);

    std::vector<float> out (4096, 0.0f);
    const float* in[] = { original.data() };
    float* outChannels[] = { out.data() };
    juce::dsp::AudioBlock<const float> inBlock (in, 1, 4096);
    juce::dsp::AudioBlock<float> outBlock (outChannels, 1, 4096);
    shifter.process (FXContextNonReplacing (inBlock, outBlock));
    EXPECT_EQ (out, original);
}

TEST (MinorPitchShifter, ShiftsASineByTheRatioOfItsSemitones)
{
    // +-0.12 semitones: 2^(+-0.01) x 1 kHz, measured on the output after the
    // buffer has filled (the first head change comes only after ~13 s).
    for (float semitones : { 0.12f, -0.12f })
    {
        SCOPED_TRACE (semitones);
        MinorPitchShifter shifter;
        prepareShifter (shifter, semitones);
        EXPECT_FLOAT_EQ (shifter.getRatio(), std::exp2 (semitones / 12.0f));

        auto signal = sine (1000.0, 48000);
        shiftInBlocks (shifter, signal, 333);
        const auto expected = 1000.0 * std::pow (2.0, semitones / 12.0);
        EXPECT_NEAR (measureFrequency (signal, 9600, signal.size()), expected, expected * 0.0005);
    }
}

TEST (MinorPitchShifter, HeadChangesCrossfadeWithoutSteps)
{
    // +-4 semitones make the playing head meet the writer every ~10000
    // samples, so one second holds several head changes. No sample-to-sample step may
    // exceed that of the shifted sine itself (2 sin(pi f / rate)) plus a margin
    // for the crossfade's own slope.
    for (double frequency : { 1000.0, 1370.0 })
    {
        for (float semitones : { 4.0f, -4.0f })
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz, " << semitones << " semitones");
            MinorPitchShifter shifter;
            prepareShifter (shifter, semitones);
            auto signal = sine (frequency, 48000);
            const auto headChanges = shiftInBlocks (shifter, signal, 16);
            EXPECT_GE (headChanges, 3);

            const auto shifted = frequency * std::pow (2.0, semitones / 12.0);
            const auto sineStep = 2.0 * std::sin (pi * shifted / rate);
            double largestStep = 0.0;
            for (size_t i = 1; i < signal.size(); ++i)
                largestStep = std::max (largestStep, (double) std::abs (signal[i] - signal[i - 1]));
            EXPECT_LT (largestStep, sineStep + 0.005);
            EXPECT_GT (largestStep, sineStep * 0.9); // the sine did come through
        }
    }
}

TEST (MinorPitchShifter, NonFiniteShiftActsAsZero)
{
    MinorPitchShifter shifter;
    prepareShifter (shifter, std::nanf (""));
    auto signal = sine (440.0, 512);
    const auto original = signal;
    shiftInBlocks (shifter, signal, 64);
    EXPECT_EQ (signal, original);
}

TEST (MinorPitchShifter, BlockSizeAndFormDoNotChangeTheOutput)
{
    // +-4 semitones pass several head changes and crossfades in a second; the
    // shifter's state only moves with the samples, so any split into blocks,
    // and the non-replacing form, must give exactly the output of one block.
    for (float semitones : { 4.0f, -4.0f, 0.12f })
    {
        SCOPED_TRACE (semitones);
        const auto input = sine (1370.0, 48000);

        MinorPitchShifter whole;
        prepareShifter (whole, semitones);
        auto expected = input;
        shiftInBlocks (whole, expected, (int) expected.size());

        for (int blockSize : { 1, 7, 333 })
        {
            SCOPED_TRACE (blockSize);
            MinorPitchShifter split;
            prepareShifter (split, semitones);
            auto inPlace = input;
            shiftInBlocks (split, inPlace, blockSize);
            EXPECT_EQ (inPlace, expected);

            MinorPitchShifter copying;
            prepareShifter (copying, semitones);
            std::vector<float> out (input.size(), 0.0f);
            for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
            {
                const auto length = juce::jmin ((size_t) blockSize, input.size() - start);
                const float* in[] = { input.data() + start };
                float* outChannels[] = { out.data() + start };
                juce::dsp::AudioBlock<const float> inBlock (in, 1, length);
                juce::dsp::AudioBlock<float> outBlock (outChannels, 1, length);
                copying.process (FXContextNonReplacing (inBlock, outBlock));
            }
            EXPECT_EQ (out, expected);
        }
    }
}
