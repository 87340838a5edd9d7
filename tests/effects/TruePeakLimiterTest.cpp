#include "effects/RTTruePeakLimiter.h"
#include "FailureDump.h"
#include "Levels.h"
#include "PeakSignals.h"
#include "TestSignals.h"
#include "TruePeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int blockSize = 256;

struct PreparedLimiter
{
    PreparedLimiter (double rate, float ceiling, int channels = 2)
    {
        stage.sampleRate = (float) rate;
        stage.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
        stage.setCeilingDb (ceiling);
    }

    int getLatencySamples() const { return stage.getLatencySamples(); }
    float getGainReductionDb() const { return stage.getGainReductionDb(); }

    // Limits the buffer in place, in blocks.
    void run (juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> whole (buffer);
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            auto block = whole.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, buffer.getNumSamples() - start));
            stage.process (FXContext (block, nullptr));
        }
    }

    RTTruePeakLimiter stage;
};

int samplesOf (double seconds, double rate) { return (int) std::lround (seconds * rate); }

// Least-squares fit of a sine of known frequency (with an offset) to samples
// [first, end) of one channel, in double: the amplitude of the fit and the
// RMS of what the fit leaves, relative to the fit's RMS (THD+N).
struct SineFit
{
    double amplitude = 0.0, thdPlusNoise = 0.0;
};

SineFit fitSine (const juce::AudioBuffer<float>& buffer, int channel, int first, int end, double frequency, double rate)
{
    // Normal equations for x ~ a sin + b cos + c.
    double m[3][3] = {}, v[3] = {};
    for (int i = first; i < end; ++i)
    {
        const double basis[3] = { TestSignals::sineAt (frequency, rate, i),
                                  std::cos (TestSignals::twoPi * frequency * i / rate), 1.0 };
        for (int r = 0; r < 3; ++r)
        {
            v[r] += basis[r] * buffer.getSample (channel, i);
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
        }
    }
    // Gaussian elimination; the matrix is well conditioned over whole periods.
    for (int p = 0; p < 3; ++p)
        for (int r = p + 1; r < 3; ++r)
        {
            const auto f = m[r][p] / m[p][p];
            for (int c = p; c < 3; ++c)
                m[r][c] -= f * m[p][c];
            v[r] -= f * v[p];
        }
    double coefficient[3];
    for (int r = 2; r >= 0; --r)
    {
        coefficient[r] = v[r];
        for (int c = r + 1; c < 3; ++c)
            coefficient[r] -= m[r][c] * coefficient[c];
        coefficient[r] /= m[r][r];
    }

    double residual = 0.0;
    for (int i = first; i < end; ++i)
    {
        const auto fitted = coefficient[0] * TestSignals::sineAt (frequency, rate, i)
                          + coefficient[1] * std::cos (TestSignals::twoPi * frequency * i / rate) + coefficient[2];
        const auto e = buffer.getSample (channel, i) - fitted;
        residual += e * e;
    }
    SineFit fit;
    fit.amplitude = std::hypot (coefficient[0], coefficient[1]);
    fit.thdPlusNoise = std::sqrt (residual / (end - first)) / (fit.amplitude / std::sqrt (2.0));
    return fit;
}
} // namespace

// Whatever lies between the samples, the output's true peak, as a BS.1770
// meter measures it, stays within 0.1 dB of the ceiling; and a sine is not
// crushed far below it.
TEST (TruePeakLimiter, TruePeakStaysUnderTheCeiling)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float ceiling : { -1.0f, -6.0f })
            for (auto kind : PeakSignals::all())
            {
                SCOPED_TRACE (testing::Message() << PeakSignals::name (kind) << " at " << rate << " Hz, ceiling " << ceiling);
                PreparedLimiter limiter (rate, ceiling);
                auto signal = PeakSignals::make (kind, 2, samplesOf (0.5, rate), rate);
                ASSERT_GT (TruePeak::measureDb (signal, rate), ceiling + 0.9);

                limiter.run (signal);
                const auto peak = TruePeak::measureDb (signal, rate);
                EXPECT_LE (peak, ceiling + 0.1);
                if (kind != PeakSignals::Kind::SpeechLike)
                {
                    EXPECT_GT (peak, ceiling - 0.5);
                }
                if (peak > ceiling + 0.1)
                    FailureDump::writeWav ("limiterOverCeiling", signal, rate);
            }
}

// Under the ceiling the output is the input, delayed by the reported latency,
// which is the 2 ms look-ahead at every rate.
TEST (TruePeakLimiter, BelowTheCeilingOnlyDelays)
{
    struct Case { double rate; int latency; };
    for (auto c : { Case { 44100.0, 88 }, Case { 48000.0, 96 }, Case { 96000.0, 192 } })
    {
        SCOPED_TRACE (c.rate);
        PreparedLimiter limiter (c.rate, -1.0f);
        ASSERT_EQ (limiter.getLatencySamples(), c.latency);

        auto speech = PeakSignals::make (PeakSignals::Kind::SpeechLike, 2, samplesOf (0.5, c.rate), c.rate);
        speech.applyGain (0.5f); // peaks at -3 dBFS, true peaks well under -1 dBTP
        ASSERT_LT (TruePeak::measureDb (speech, c.rate), -1.5);
        const auto input = speech;
        limiter.run (speech);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < speech.getNumSamples(); ++i)
            {
                const auto expected = i >= c.latency ? input.getSample (ch, i - c.latency) : 0.0f;
                ASSERT_NEAR (speech.getSample (ch, i), expected, 1.0e-6f) << "channel " << ch << " sample " << i;
            }
        EXPECT_EQ (limiter.getGainReductionDb(), 0.0f);
    }
}

// A 1 kHz sine 6 dB over the ceiling is held at the ceiling within 200 ms,
// as a clean sine: no ripple of the gain at the tone's rate.
TEST (TruePeakLimiter, HeldSineSettlesCleanlyAtTheCeiling)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float ceiling : { -1.0f, -6.0f })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, ceiling " << ceiling);
            PreparedLimiter limiter (rate, ceiling);
            juce::AudioBuffer<float> tone (2, samplesOf (0.5, rate));
            TestSignals::fillSinePrecise (tone, 1000.0, rate, std::pow (10.0, (ceiling + 6.0) / 20.0));
            limiter.run (tone);

            // In 20 ms windows from 200 ms on.
            const auto window = samplesOf (0.02, rate);
            for (int first = samplesOf (0.2, rate); first + window <= tone.getNumSamples(); first += window)
            {
                const auto fit = fitSine (tone, 0, first, first + window, 1000.0, rate);
                EXPECT_NEAR (Levels::toDb (fit.amplitude), ceiling, 0.2) << "window from " << first;
                EXPECT_LT (fit.thdPlusNoise, 0.005) << "window from " << first;
            }
            EXPECT_NEAR (limiter.getGainReductionDb(), 6.0, 0.3);
        }
}

// One gain for all channels: a channel far under the ceiling is turned down
// with the loud one, so the stereo image does not move.
TEST (TruePeakLimiter, GainIsLinkedAcrossChannels)
{
    constexpr double rate = 48000.0;
    PreparedLimiter limiter (rate, -1.0f);
    auto signal = PeakSignals::make (PeakSignals::Kind::SpeechLike, 2, samplesOf (0.5, rate), rate);
    signal.applyGain (1, 0, signal.getNumSamples(), 0.1f);
    limiter.run (signal);

    ASSERT_GT (limiter.getGainReductionDb(), 1.0f);
    for (int i = 0; i < signal.getNumSamples(); ++i)
        ASSERT_NEAR (signal.getSample (1, i), 0.1f * signal.getSample (0, i), 1.0e-6f) << "sample " << i;
}

// The ceiling stays within -12..0 dBTP; NaN changes nothing; it is parameter 0.
TEST (TruePeakLimiter, CeilingIsKeptInItsRange)
{
    RTTruePeakLimiter limiter;
    EXPECT_EQ (limiter.getCeilingDb(), -1.0f);
    struct Case { float set, read; };
    for (auto c : { Case { -3.5f, -3.5f }, Case { -40.0f, -12.0f }, Case { 2.0f, 0.0f },
                    Case { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                    Case { -std::numeric_limits<float>::infinity(), -12.0f } })
    {
        limiter.setCeilingDb (c.set);
        EXPECT_EQ (limiter.getCeilingDb(), c.read) << c.set;
    }
    limiter.setParameter (0, -6.0f);
    EXPECT_EQ (limiter.getParameter (0), -6.0f);
    EXPECT_EQ (limiter.getParameter (1), 0.0f);
    EXPECT_EQ (limiter.getNumParameters(), 1);
}
