/*
 * Checks the compressor against closed-form numbers: the soft-knee gain curve, the static
 * reduction on constant blocks, the one-pole attack and release of the envelope, the input and
 * output gains, the three block detectors, non-finite input, the sidechain path and the positional
 * parameter setter. A Signal bundles a buffer, a block view over it and the context that process
 * takes. Its fill methods also copy the input into original, so a test can compare output with
 * input sample by sample. PreparedCompressor sets the rate and calls prepare, and each expected
 * value below is derived from its threshold, slope, attack, release and knee.
 */
#include "effects/RTCompressor.h"
#include "Levels.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
using Mode = RTCompressor::DetectorMode;
// Every expected coefficient below is computed from this rate, and PreparedCompressor gives the
// same rate to the compressor.
constexpr double testSampleRate = 48000.0;

// The closed-form soft-knee curve: no reduction below the knee, (1 - slope) dB
// per dB above it, and a quadratic between that meets both with equal slope.
double referenceReduction (double level, double threshold, double slope, double knee)
{
    // Level over the threshold in dB; the knee is centred on the threshold, so it spans over =
    // -knee/2 .. +knee/2.
    const auto over = level - threshold;
    // Lower knee edge: with threshold -10 and knee 2, any level at or below -11 dB gives no
    // reduction. With knee 0 this test and the next one together cover every level, so the
    // division below is never reached.
    if (2.0 * over <= -knee)
        return 0.0;
    // Upper knee edge: the straight line with (1 - slope) dB of reduction per dB over; at -9 dB,
    // over = 1 gives 0.9 for slope 0.1.
    if (2.0 * over >= knee)
        return over * (1.0 - slope);
    // Zero at the lower edge and knee/2 x (1 - slope) at the upper, matching the line there; at
    // the threshold itself, knee 2 and slope 0.1 give 1 x 0.9 / 4 = 0.225 dB.
    return (over + knee / 2.0) * (over + knee / 2.0) * (1.0 - slope) / (2.0 * knee);
}

using Levels::toDb;

struct Signal
{
    // Block and context are built from buffer in the initializer list, which works because buffer
    // is declared first. The clear makes an unfilled Signal silence (the silent key and the
    // silence test), while original stays empty until a fill.
    Signal (int channels, int samples) : buffer (channels, samples), block (buffer), context (block, nullptr) { buffer.clear(); }

    void fillSine (float amplitude, double frequency)
    {
        TestSignals::fillSine (buffer, frequency, testSampleRate, amplitude);
        // The untouched input is kept so that tests can compute the expected output from it after
        // process has overwritten buffer.
        original.makeCopyOf (buffer);
    }

    void fillConstant (float value)
    {
        // Every channel gets the same value, so any channel can be read for the result.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
        original.makeCopyOf (buffer);
    }

    juce::AudioBuffer<float> buffer, original;
    juce::dsp::AudioBlock<float> block;
    // Null where the multiband tests pass a scratch buffer pool; process writes its result back
    // into buffer.
    FXContext context;
};

// A compressor prepared at 48 kHz with 0 dB input and output gain.
struct PreparedCompressor : RTCompressor
{
    // The two zeros fill the input and output gain slots, which sit between the knee and the
    // detector, the last argument.
    PreparedCompressor (Mode detector, float thresholdDb, float ratioSlope, float attackSeconds, float releaseSeconds,
                        float kneeDb)
        : RTCompressor (thresholdDb, ratioSlope, attackSeconds, releaseSeconds, kneeDb, 0.0f, 0.0f, detector)
    {
        sampleRate = (float) testSampleRate;
        // Room for blocks of up to 512 samples on 2 channels; every Signal here fits that.
        prepare ({ testSampleRate, 512, 2 });
    }
};
} // namespace

TEST (CompressorGainComputer, FollowsTheSoftKneeCurveAtAndAroundItsEdges)
{
    // threshold -10 dB, slope 0.1 (10:1), knee 2 dB: the knee spans -11 .. -9 dB.
    RTCompressor compressor (-10.0f, 0.1f, 0.0f, 0.0f, 2.0f);
    // Levels 0.001 dB on either side of both knee edges and of the threshold, so that a wrong
    // comparison at an edge shows up.
    for (double level : { -40.0, -11.001, -11.0, -10.999, -10.5, -10.0, -9.5, -9.001, -9.0, -8.999, 0.0, 20.0 })
    {
        SCOPED_TRACE (level);
        EXPECT_NEAR (compressor.gainReduction ((float) level), referenceReduction (level, -10.0, 0.1, 2.0), 1e-5);
    }

    // At the lower edge the result must be exactly zero, not merely close to it.
    EXPECT_EQ (compressor.gainReduction (-11.0f), 0.0f);
    // -9 dB is 1 dB over the threshold: 1 x (1 - 0.1) = 0.9 dB.
    EXPECT_NEAR (compressor.gainReduction (-9.0f), 1.0 * 0.9, 1e-6);

    // Index 4 is the knee, the fifth value in the constructor.
    compressor.setParameter (4, 0.0f); // hard knee
    EXPECT_EQ (compressor.gainReduction (-10.0f), 0.0f);
    // Hard knee: -4 dB is 6 dB over, so 6 x 0.9 = 5.4 dB.
    EXPECT_NEAR (compressor.gainReduction (-4.0f), 6.0 * 0.9, 1e-5);
}

TEST (Compressor, ConstantLevelsAreReducedByTheStaticCurve)
{
    // Attack 0: the envelope takes the static reduction at once, so the gain
    // measured on a constant block is the curve itself.
    for (double levelDb : { -30.0, -10.5, -10.0, -9.2, -3.0, 0.0 })
    {
        SCOPED_TRACE (levelDb);
        // A fresh compressor for each level, so no envelope carries over from the previous one.
        PreparedCompressor compressor (Mode::Rms, -10.0f, 0.1f, 0.0f, 0.1f, 2.0f);
        const auto amplitude = (float) std::pow (10.0, levelDb / 20.0);
        Signal s (2, 64);
        // A negative constant: the detector must measure magnitude, and the gain is read back by
        // dividing by the same negative value.
        s.fillConstant (-amplitude);
        compressor.process (s.context);
        // The last sample of the second channel, divided by the input value and converted to dB,
        // is the gain that was applied.
        const auto measuredGainDb = toDb (s.buffer.getSample (1, 63) / (double) -amplitude);
        EXPECT_NEAR (measuredGainDb, -referenceReduction (levelDb, -10.0, 0.1, 2.0), 1e-3);
    }
}

TEST (Compressor, FullScaleSineApproachesItsReductionWithTheAttackCoefficient)
{
    // A full-scale 1 kHz sine over whole periods: RMS 1/sqrt(2), L = -3.0103 dB,
    // 6.99 dB over the threshold, so r = 6.99 x 0.9 = 6.29 dB.
    PreparedCompressor compressor (Mode::Rms, -10.0f, 0.1f, 0.1f, 0.3f, 2.0f);
    Signal s (2, 480);
    s.fillSine (1.0f, 1000.0);
    compressor.process (s.context);

    // A full-scale sine's RMS is 1/sqrt(2); 480 samples are exactly 10 periods of 1 kHz at 48 kHz.
    const double level = toDb (std::sqrt (0.5));
    const double reduction = (level + 10.0) * 0.9;
    EXPECT_NEAR (level, -3.0103, 1e-4);
    EXPECT_NEAR (reduction, 6.2907, 1e-4);

    // Attack coefficient in double: exp(-1 / 4800) for 0.1 s at 48 kHz.
    const double k = std::exp (-1.0 / (0.1 * testSampleRate));
    for (int i : { 0, 1, 100, 479 })
    {
        // The block's RMS gives one target reduction r for the whole block; sample i sees the
        // envelope after i + 1 steps from 0 towards r, that is r (1 - k^(i+1)).
        const double envelope = reduction * (1.0 - std::pow (k, i + 1));
        EXPECT_NEAR (s.buffer.getSample (0, i), s.original.getSample (0, i) * std::pow (10.0, -envelope / 20.0), 1e-5)
            << "sample " << i;
    }
    // After 480 steps the envelope stands at r (1 - k^480).
    EXPECT_NEAR (compressor.getEnvelope(), reduction * (1.0 - std::pow (k, 480)), 1e-4);
}

TEST (Compressor, SilenceLeavesAudioUnchangedAndDecaysTheEnvelopeByTheReleasePower)
{
    for (auto mode : { Mode::Rms, Mode::Peak, Mode::MeanAbs })
    {
        SCOPED_TRACE ((int) mode);
        PreparedCompressor compressor (mode, -10.0f, 0.1f, 0.1f, 0.2f, 2.0f);
        // Silence has a target of 0 dB, so from 6 dB the envelope can only release.
        compressor.setEnvelope (6.0f);
        Signal s (2, 256);
        compressor.process (s.context);

        // Zero times any gain stays zero, whatever the detector.
        EXPECT_EQ (s.buffer.getMagnitude (0, 256), 0.0f);
        // The one-pole coefficient is a single-precision exp; the power is taken in double.
        const double k = std::exp (-1.0f / (0.2f * (float) testSampleRate));
        // The release is 0.2 s, so k = exp(-1 / 9600) and the envelope after 256 samples is 6
        // k^256.
        EXPECT_NEAR (compressor.getEnvelope(), 6.0 * std::pow (k, 256), 1e-5);

        // The envelope persists across prepare and reset.
        compressor.prepare ({ testSampleRate, 512, 2 });
        compressor.reset();
        EXPECT_NEAR (compressor.getEnvelope(), 6.0 * std::pow (k, 256), 1e-5);
    }
}

TEST (Compressor, SlopeOneAppliesOnlyTheMakeUpGains)
{
    // Block modes: input and output gain; per-sample mode: output gain only, at once.
    struct Case { Mode mode; double expectedDb; };
    for (auto c : { Case { Mode::PerSample, -2.0 }, Case { Mode::Rms, 1.0 }, Case { Mode::Peak, 1.0 }, Case { Mode::MeanAbs, 1.0 } })
    {
        SCOPED_TRACE ((int) c.mode);
        // The threshold -30 dB lies far under the 0.9 sine, but slope 1 makes the reduction above
        // the knee (1 - 1) x over = 0.
        PreparedCompressor compressor (c.mode, -30.0f, 1.0f, 0.01f, 0.1f, 4.0f);
        // Index 5 is the input gain (3 dB) and index 6 the output gain (-2 dB); the block modes
        // apply both, 3 - 2 = 1 dB.
        compressor.setParameter (5, 3.0f);
        compressor.setParameter (6, -2.0f);
        Signal s (2, 128);
        s.fillSine (0.9f, 750.0);
        compressor.process (s.context);
        for (int i : { 1, 17, 127 })
            EXPECT_NEAR (s.buffer.getSample (1, i), s.original.getSample (1, i) * std::pow (10.0, c.expectedDb / 20.0), 1e-5);
    }
}

TEST (CompressorDetector, MeasuresEachModeOnAKnownBlockSkippingNonFiniteSamples)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    juce::AudioBuffer<float> buffer (2, 4);
    const float left[] = { 1.0f, nan, -1.0f, inf };
    const float right[] = { 0.5f, 0.5f, -inf, 0.5f };
    for (int i = 0; i < 4; ++i)
    {
        buffer.setSample (0, i, left[i]);
        buffer.setSample (1, i, right[i]);
    }
    const juce::dsp::AudioBlock<const float> block (buffer);

    // Skipped samples still count in the divisors.
    const double rms = (std::sqrt (2.0 / 4.0) + std::sqrt (0.75 / 4.0)) / 2.0;
    // Each channel's RMS is averaged in amplitude, not in power: left (1, 1) gives sqrt(2/4);
    // right (0.25 x 3, -inf skipped) gives sqrt(0.75/4).
    EXPECT_NEAR (RTCompressor::measureBlockLevelDb (Mode::Rms, block), toDb (rms), 1e-4);
    // Peak is the largest finite magnitude, 1.0 in the left channel, so 0 dB.
    EXPECT_NEAR (RTCompressor::measureBlockLevelDb (Mode::Peak, block), 0.0, 1e-5);
    // Mean absolute value over all 8 sample slots: 1 + 1 + 3 x 0.5 = 3.5.
    EXPECT_NEAR (RTCompressor::measureBlockLevelDb (Mode::MeanAbs, block), toDb (3.5 / 8.0), 1e-4);

    // The bits are copied and compared, not the float values, so exactly this denormal is pinned.
    std::uint32_t epsilonBits = 0;
    std::memcpy (&epsilonBits, &Compressors::Common::epsilon, sizeof (epsilonBits));
    EXPECT_EQ (epsilonBits, 7u); // the offset before the logarithm: the denormal 7 x 2^-149

    juce::AudioBuffer<float> silence (2, 16);
    silence.clear();
    // An all-zero block takes the logarithm of the offset alone; the check is only that the level
    // is below -400 dB.
    EXPECT_LT (RTCompressor::measureBlockLevelDb (Mode::Rms, juce::dsp::AudioBlock<const float> (silence)), -400.0f);
}

TEST (Compressor, NonFiniteSamplesLeaveTheOutputAndTheEnvelopeFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (auto mode : { Mode::PerSample, Mode::Rms, Mode::Peak, Mode::MeanAbs })
    {
        SCOPED_TRACE ((int) mode);
        PreparedCompressor compressor (mode, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f); // slope 1 in a block mode: gain 1
        // Index 1 is the slope: 0.5 in per-sample mode and 1 in the block modes.
        compressor.setParameter (1, mode == Mode::PerSample ? 0.5f : 1.0f);
        Signal s (1, 8);
        s.buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
        s.buffer.setSample (0, 1, inf);
        s.buffer.setSample (0, 2, -inf);
        s.buffer.setSample (0, 3, 0.25f);
        compressor.process (s.context);

        EXPECT_TRUE (std::isfinite (compressor.getEnvelope()));
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE (std::isfinite (s.buffer.getSample (0, i))) << i;
        // A NaN input comes out as 0 in every mode.
        EXPECT_EQ (s.buffer.getSample (0, 0), 0.0f);
        if (mode != Mode::PerSample)
        {
            // In the block modes, at gain 1, the infinities leave as +10 and -10, and the finite
            // 0.25 passes unchanged.
            EXPECT_EQ (s.buffer.getSample (0, 1), 10.0f);
            EXPECT_EQ (s.buffer.getSample (0, 2), -10.0f);
            EXPECT_EQ (s.buffer.getSample (0, 3), 0.25f);
        }
    }
}

TEST (Compressor, SidechainDrivesTheGainOfTheMainSignal)
{
    PreparedCompressor compressor (Mode::Rms, -20.0f, 0.5f, 0.0f, 0.1f, 0.0f);
    Signal loudKey (2, 64), quiet (2, 64);
    loudKey.fillConstant (1.0f); // 0 dB key: 20 dB over, 10 dB of reduction
    quiet.fillConstant (0.01f);
    // The level is measured on the key block, and the gain is applied to the quiet one.
    compressor.processWithSidechain (loudKey.block, quiet.context);
    // 10 dB of reduction, although quiet is at -40 dB, far below the -20 dB threshold.
    EXPECT_NEAR (toDb (quiet.buffer.getSample (0, 10) / 0.01), -10.0, 1e-3);

    Signal silentKey (2, 64), loud (2, 64);
    loud.fillConstant (1.0f);
    // Clears the 10 dB left by the first call, so the second call starts with no reduction.
    compressor.setEnvelope (0.0f);
    compressor.processWithSidechain (silentKey.block, loud.context);
    // A silent key gives no reduction, so the 0 dB main signal stays exactly 1.0.
    EXPECT_EQ (loud.buffer.getSample (1, 5), 1.0f);
}

TEST (Compressor, HasSevenParametersAndIgnoresOthers)
{
    RTCompressor compressor;
    EXPECT_EQ (compressor.getNumParameters(), 7);
    // Set before set(), which must leave index 5 alone.
    compressor.setParameter (5, -4.0f);
    compressor.set (1, 2, 3, 4, 5, 6, 7); // positional: index 5 skipped, 7 ignored
    EXPECT_EQ (compressor.getParameter (4), 5.0f);
    EXPECT_EQ (compressor.getParameter (5), -4.0f);
    // The sixth value lands in index 6 because index 5 is skipped.
    EXPECT_EQ (compressor.getParameter (6), 6.0f);
    // Index 7 lies past the seven parameters and reads 0.
    EXPECT_EQ (compressor.getParameter (7), 0.0f);
}
