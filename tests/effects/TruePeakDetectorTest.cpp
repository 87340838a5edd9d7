// The true-peak detector against the waveform it estimates: a sine's crest,
// wherever it falls between two samples, is known in closed form; first the
// test's own reference meter is checked against it, then the detector.
#include "effects/RTTruePeakLimiter.h"
#include "effects/TruePeakDetector.h"
#include "ReferenceTruePeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <vector>

namespace
{
// A unit cosine at `cycles` per sample whose crest lies at `crest` (in samples).
std::vector<float> cosineWithCrestAt (double cycles, double crest, int samples)
{
    std::vector<float> x ((size_t) samples);
    for (int i = 0; i < samples; ++i)
        x[(size_t) i] = (float) std::cos (juce::MathConstants<double>::twoPi * cycles * (i - crest));
    return x;
}

// The detector's largest estimate for the intervals starting at samples [first, end).
float detectedPeak (const std::vector<float>& x, int first, int end, float threshold = 0.0f)
{
    TruePeakDetector detector;
    detector.prepare (1, 256);
    std::vector<float> peaks (x.size(), 0.0f);
    detector.raisePeaks (0, x.data(), peaks.data(), (int) x.size(), threshold);
    float largest = 0.0f;
    // The estimate for the interval starting at sample n arrives with sample n + delay.
    for (int n = first; n < end; ++n)
        largest = std::max (largest, peaks[(size_t) (n + TruePeakDetector::delaySamples)]);
    return largest;
}

double toDb (double gain) { return 20.0 * std::log10 (gain); }

constexpr double crestFrequencies[] = { 0.05, 0.2, 0.25, 1.0 / 3.0, 0.4, 0.43, 0.45, 0.46, 0.47 };
} // namespace

// The reference meter reads a unit sine's crest between samples as 0 dBTP to
// 0.01 dB, up to 0.49 of the rate.
TEST (ReferenceTruePeak, ReadsASinesCrestBetweenSamples)
{
    for (double cycles : { 0.1, 1.0 / 3.0, 0.4, 0.47, 0.49 })
        for (double offset : { 0.5, 0.37, 0.81 })
        {
            SCOPED_TRACE (testing::Message() << cycles << " of the rate, crest " << offset << " after a sample");
            const auto x = cosineWithCrestAt (cycles, 600.0 + offset, 1200);
            // Only the middle: the sine starts and stops abruptly at the ends.
            EXPECT_NEAR (toDb (ReferenceTruePeak::measure (x.data(), 1200, 580, 620)), 0.0, 0.01);
            EXPECT_LT (x[600], 1.0f); // the samples themselves miss the crest
        }
}

// Around every crest, for frequencies up to 0.47 of the rate (so at every
// rate, including the sine's worst phases at fs/3 and 2fs/5), the detector
// reads the crest within the limiter's safety margin, and over it by no more
// than a few hundredths of a dB.
TEST (TruePeakDetector, ReadsEveryCrestWithinTheMargin)
{
    double worstUnder = 0.0, worstOver = 0.0;
    for (double cycles : crestFrequencies)
        for (int step = 0; step < 16; ++step)
        {
            const auto crest = 300.0 + step / 16.0;
            const auto x = cosineWithCrestAt (cycles, crest, 600);
            const auto reading = toDb (detectedPeak (x, 299, 302));
            worstUnder = std::min (worstUnder, reading);
            worstOver = std::max (worstOver, reading);
            ASSERT_GT (reading, -RTTruePeakLimiter::safetyMarginDb) << cycles << " of the rate, crest at " << crest;
        }
    std::cout << "detector on sine crests: " << worstUnder << " to +" << worstOver << " dB\n";
    EXPECT_LT (worstOver, 0.04);
}

// Dense noise reaching to the band edge, in bursts from silence: the detector's
// largest estimate and the reference meter's reading agree within the margin.
TEST (TruePeakDetector, ReadsNoiseBurstsWithinTheMargin)
{
    std::mt19937 random (11);
    std::normal_distribution<double> noise (0.0, 0.3);
    double worst = 0.0;
    for (int burst = 0; burst < 12; ++burst)
    {
        std::vector<float> x (800, 0.0f);
        for (int i = 200; i < 600; ++i)
            x[(size_t) i] = (float) noise (random);
        const auto reference = toDb (ReferenceTruePeak::measure (x.data(), 800, 0, 700));
        const auto reading = toDb (detectedPeak (x, 0, 700));
        EXPECT_NEAR (reading, reference, RTTruePeakLimiter::safetyMarginDb) << "burst " << burst;
        worst = std::max (worst, std::abs (reading - reference));
    }
    std::cout << "detector on noise bursts: within " << worst << " dB\n";
}

// Far under the threshold the detector may skip its work, but never when a
// point between the samples reaches it: a block whose samples stay under the
// threshold while its crest between two samples passes it is still found.
TEST (TruePeakDetector, ThresholdSkipsOnlyWhatCannotReachIt)
{
    // fs/4 at 45 degrees: samples at 0.707, crests at 1 between them.
    const auto x = cosineWithCrestAt (0.25, 300.5, 600);
    EXPECT_NEAR (toDb (detectedPeak (x, 290, 310, 0.9f)), 0.0, 0.02);
    // Silence reports nothing.
    EXPECT_EQ (detectedPeak (std::vector<float> (600, 0.0f), 0, 500, 0.5f), 0.0f);
}
