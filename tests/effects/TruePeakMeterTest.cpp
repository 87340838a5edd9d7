#include "effects/TruePeakMeter.h"
#include "PeakSignals.h"
#include "ReferenceTruePeak.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
double toDb (double x) { return 20.0 * std::log10 (x); }

// The meter's reading of a whole buffer, fed in blocks of `block` samples,
// followed by enough silence to flush the interpolator's look-ahead.
double meterDb (const juce::AudioBuffer<float>& audio, int block)
{
    TruePeakMeter meter;
    meter.prepare (audio.getNumChannels(), block);
    juce::AudioBuffer<float> tail (1, TruePeakMeter::tapsPerPhase);
    tail.clear();
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        for (int start = 0; start < audio.getNumSamples(); start += block)
            meter.process (ch, audio.getReadPointer (ch, start), std::min (block, audio.getNumSamples() - start));
        meter.process (ch, tail.getReadPointer (0), tail.getNumSamples());
    }
    return toDb (meter.getPeak());
}
} // namespace

// Against a 16-times reconstruction with a long filter: tones across the band
// at phases that put their crest anywhere between two samples read no higher
// than the crest (beyond the filter's ripple) and no lower than the nearest of
// the four points per sample can fall under it.
TEST (TruePeakMeter, ReadsTheCrestOfTonesWithinTheFourPointGrid)
{
    constexpr int length = 2400;
    for (double cycles : { 0.01, 0.05, 0.1, 0.125, 0.2, 0.3, 0.4 })
        for (double crest : { 0.0, 0.13, 0.3, 0.5, 0.71, 0.9 })
        {
            SCOPED_TRACE (testing::Message() << cycles << " of the rate, crest " << crest << " after a sample");
            juce::AudioBuffer<float> tone (1, length);
            // A crest at sample 1200 + crest; the tone fades in and out over 200 samples.
            for (int i = 0; i < length; ++i)
            {
                const auto fade = std::min ({ 1.0, i / 200.0, (length - 1 - i) / 200.0 });
                tone.setSample (0, i, (float) (0.9 * fade * std::cos (TestSignals::twoPi * cycles * (i - 1200.0 - crest))));
            }
            const auto reference = toDb (ReferenceTruePeak::measure (tone.getReadPointer (0), length, 0, length));
            // The largest distance from the crest to a point of the grid is an eighth of a sample.
            const auto gridLoss = toDb (std::cos (TestSignals::twoPi * cycles / 8.0));
            const auto reading = meterDb (tone, 512);
            EXPECT_LE (reading, reference + 0.02);
            EXPECT_GE (reading, reference + gridLoss - 0.02);
        }
}

// The meter holds the highest value since the reset, in any block size, and
// non-finite samples count as silence.
TEST (TruePeakMeter, HoldsTheHighestPeakUntilReset)
{
    // Samples at -3 dB, crests at 0 dBTP; its abrupt start rings a little higher.
    const auto loud = PeakSignals::make (PeakSignals::Kind::QuarterRate45, 1, 4800, 48000.0);
    const auto loudPeak = ReferenceTruePeak::measureDb (loud);
    for (int block : { 1, 7, 32, 512, 4096 })
    {
        SCOPED_TRACE (block);
        EXPECT_NEAR (meterDb (loud, block), loudPeak, 0.05);
    }

    TruePeakMeter meter;
    meter.prepare (1, 256);
    meter.process (0, loud.getReadPointer (0), loud.getNumSamples());
    auto quiet = loud;
    quiet.applyGain (0.1f);
    quiet.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    quiet.setSample (0, 200, std::numeric_limits<float>::infinity());
    meter.process (0, quiet.getReadPointer (0), quiet.getNumSamples());
    EXPECT_NEAR (toDb (meter.getPeak()), loudPeak, 0.05);

    // Cleared right after the loud part, it does not read the crests before the clear.
    meter.clearPeak();
    meter.process (0, quiet.getReadPointer (0), quiet.getNumSamples());
    EXPECT_LT (toDb (meter.getPeak()), loudPeak - 6.0);

    // Cleared after a pause, it reads the quiet part as a fresh meter does,
    // the bad samples counted as 0 (a ringing step of their own).
    juce::AudioBuffer<float> pause (1, 64);
    pause.clear();
    meter.process (0, pause.getReadPointer (0), pause.getNumSamples());
    meter.clearPeak();
    EXPECT_EQ (meter.getPeak(), 0.0f);
    meter.process (0, quiet.getReadPointer (0), quiet.getNumSamples());
    auto zeroed = quiet;
    zeroed.setSample (0, 100, 0.0f);
    zeroed.setSample (0, 200, 0.0f);
    TruePeakMeter fresh;
    fresh.prepare (1, 256);
    fresh.process (0, zeroed.getReadPointer (0), zeroed.getNumSamples());
    EXPECT_FLOAT_EQ (meter.getPeak(), fresh.getPeak());
    EXPECT_LT (toDb (meter.getPeak()), -15.0);
}
