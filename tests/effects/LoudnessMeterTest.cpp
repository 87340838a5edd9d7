#include "effects/KWeighting.h"
#include "effects/LoudnessMeter.h"
#include "PeakSignals.h"
#include "ReferenceLoudness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// The published 48 kHz K-weighting, written out here so the filter's
// derivation is checked against the document rather than against itself.
constexpr double shelf48[5] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
constexpr double highPass48[5] = { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

double biquadGainDb (const double (&c)[5], double frequency, double rate)
{
    const auto z1 = std::polar (1.0, -TestSignals::twoPi * frequency / rate);
    const auto z2 = z1 * z1;
    return 20.0 * std::log10 (std::abs ((c[0] + c[1] * z1 + c[2] * z2) / (1.0 + c[3] * z1 + c[4] * z2)));
}

// The published weighting's gain at 48 kHz.
double publishedGainDb (double frequency)
{
    return biquadGainDb (shelf48, frequency, 48000.0) + biquadGainDb (highPass48, frequency, 48000.0);
}

// A sine's gain through the filter, measured from the output's mean square after the transient.
double measuredGainDb (double frequency, double rate)
{
    KWeighting filter;
    filter.setSampleRate (rate);
    const auto settle = (int) rate, length = 4 * (int) rate;
    const auto tone = TestSignals::sine (settle + length, frequency, rate);
    filter.sumOfSquares (tone.data(), settle);
    const auto meanSquare = filter.sumOfSquares (tone.data() + settle, length) / length;
    return 10.0 * std::log10 (meanSquare / 0.5);
}

enum class Signal { Sine1k, PinkishNoise, SpeechLike };

std::string nameOf (Signal signal)
{
    switch (signal)
    {
        case Signal::Sine1k: return "sine 1 kHz";
        case Signal::PinkishNoise: return "pink-ish noise";
        case Signal::SpeechLike: return "speech-like";
    }
    return {};
}

// `seconds` of the signal; the second channel, if any, differs from the first.
juce::AudioBuffer<float> make (Signal signal, int channels, double seconds, double rate)
{
    const auto samples = (int) std::lround (seconds * rate);
    juce::AudioBuffer<float> buffer (channels, samples);
    std::mt19937 random (11);
    std::normal_distribution<double> white (0.0, 1.0);
    const auto speech = PeakSignals::speechLike (samples, rate, 0.5);
    for (int ch = 0; ch < channels; ++ch)
    {
        // Three one-pole low-passes spread over the band tilt white noise towards pink.
        double p1 = 0.0, p2 = 0.0, p3 = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            double x = 0.0;
            switch (signal)
            {
                case Signal::Sine1k: x = 0.3 * TestSignals::sineAt (1000.0, rate, i + 17 * ch); break;
                case Signal::PinkishNoise:
                {
                    const auto w = white (random);
                    p1 = 0.997 * p1 + 0.029 * w;
                    p2 = 0.963 * p2 + 0.032 * w;
                    p3 = 0.57 * p3 + 0.095 * w;
                    x = 0.4 * (p1 + p2 + p3 + 0.02 * w);
                    break;
                }
                case Signal::SpeechLike: x = speech[(size_t) i] * (ch == 0 ? 1.0 : 0.6); break;
            }
            buffer.setSample (ch, i, (float) x);
        }
    }
    return buffer;
}
} // namespace

// At 48 kHz the derived filters are the published ones; at other rates the
// weighting's gain stays the published one wherever the band is not cramped
// by the new Nyquist frequency.
TEST (KWeighting, MatchesThePublishedDesign)
{
    const auto shelf = KWeighting::shelf (48000.0), highPass = KWeighting::highPass (48000.0);
    const double derived[2][5] = { { shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2 },
                                   { highPass.b0, highPass.b1, highPass.b2, highPass.a1, highPass.a2 } };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR (derived[0][k], shelf48[k], 1.0e-12) << "shelf coefficient " << k;
        EXPECT_NEAR (derived[1][k], highPass48[k], 1.0e-12) << "high-pass coefficient " << k;
    }

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double frequency : { 20.0, 60.0, 200.0, 1000.0, 1700.0, 3000.0, 6000.0, 10000.0 })
            EXPECT_NEAR (measuredGainDb (frequency, rate), publishedGainDb (frequency), frequency > 5000.0 ? 0.1 : 0.02)
                << frequency << " Hz at " << rate << " Hz";
}

// The weighting's shape as published: about +4 dB at high frequencies, close
// to 0 dB in the low mids, and a second-order fall towards DC.
TEST (KWeighting, HasThePublishedShape)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        EXPECT_NEAR (measuredGainDb (10000.0, rate), 4.0, 0.1);
        EXPECT_NEAR (measuredGainDb (500.0, rate), 0.0, 0.25);
        EXPECT_LT (measuredGainDb (20.0, rate), -3.0);
        // 12 dB per octave far below the corner: the trend towards minus infinity at DC.
        EXPECT_NEAR (measuredGainDb (4.0, rate) - measuredGainDb (8.0, rate), -12.0, 0.5);
    }
}

// Momentary and short-term loudness at every 100 ms step, against libebur128,
// for mono and stereo signals fed in blocks that do not divide 100 ms.
TEST (LoudnessMeter, AgreesWithAnIndependentMeter)
{
    for (auto rate : { 44100.0, 48000.0 })
        for (auto signal : { Signal::Sine1k, Signal::PinkishNoise, Signal::SpeechLike })
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (nameOf (signal) + ", " + std::to_string (channels) + " channel(s) at " + std::to_string (rate));
                const auto audio = make (signal, channels, 6.0, rate);
                LoudnessMeter meter;
                meter.prepare (rate, channels);
                ReferenceLoudness reference (channels, rate);

                const auto step = (int) std::lround (0.1 * rate);
                const int hostBlock = 517;
                int fed = 0, compared = 0;
                for (int boundary = step; boundary <= audio.getNumSamples(); boundary += step)
                {
                    reference.add (audio, boundary - step, step);
                    while (fed < boundary)
                    {
                        const auto count = std::min (hostBlock, boundary - fed);
                        meter.process (juce::dsp::AudioBlock<const float> (audio).getSubBlock ((size_t) fed, (size_t) count));
                        fed += count;
                    }
                    ASSERT_EQ (meter.getBlocksCompleted(), boundary / step);
                    if (boundary >= 30 * step)
                    {
                        EXPECT_NEAR (meter.getMomentaryLufs(), reference.momentary(), 0.1) << "at " << boundary;
                        EXPECT_NEAR (meter.getShortTermLufs(), reference.shortTerm(), 0.1) << "at " << boundary;
                        ++compared;
                    }
                }
                EXPECT_GT (compared, 25);
                EXPECT_GT (meter.getShortTermLufs(), -40.0);
            }
}

// Silence reads as the silence floor; a non-finite block counts as silence
// and the meter reads true again once the windows have passed over it.
TEST (LoudnessMeter, SilenceAndNonFiniteBlocks)
{
    constexpr double rate = 48000.0;
    LoudnessMeter meter;
    meter.prepare (rate, 2);
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    meter.process (juce::dsp::AudioBlock<const float> (silence));
    EXPECT_EQ (meter.getShortTermLufs(), LoudnessBlocks::silenceLufs);

    auto audio = make (Signal::PinkishNoise, 2, 8.0, rate);
    ReferenceLoudness reference (2, rate);
    reference.add (audio, 0, audio.getNumSamples());
    audio.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 2000, std::numeric_limits<float>::infinity());
    meter.process (juce::dsp::AudioBlock<const float> (audio));
    EXPECT_NEAR (meter.getShortTermLufs(), reference.shortTerm(), 0.1);
    EXPECT_NEAR (meter.getMomentaryLufs(), reference.momentary(), 0.1);
}
