#include "effects/RTTruePeakLimiter.h"
#include "FailureDump.h"
#include "Levels.h"
#include "PeakSignals.h"
#include "ReferenceTruePeak.h"
#include "TestSignals.h"
#include "TruePeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <random>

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

// Mono signals that put the most between their samples, most of them starting
// from silence and all ending in 10 ms of it, scaled so that their samples
// peak `overDb` over the ceiling.
enum class Hard
{
    PastAThird,      // a tone gliding past fs/3, starting abruptly after silence
    PastTwoFifths,   // the same past 2fs/5
    NearBandEdge,    // the same from 0.46 to 0.47 of the rate
    NoiseBursts,     // white noise in 20 ms bursts between silences
    Pulses,          // band-limited pulses at fractional positions, alternating in sign
    Square,          // a naive 997 Hz square wave
    Speech,          // voiced syllables with fricative bursts
    StepsUp,         // a tone near 0.43 of the rate 9 dB under its peak, stepping up to it every 10 ms
    LowBursts        // bursts of three periods of 300 Hz from silence
};

const char* nameOf (Hard kind)
{
    switch (kind)
    {
        case Hard::PastAThird: return "tone past fs/3";
        case Hard::PastTwoFifths: return "tone past 2fs/5";
        case Hard::NearBandEdge: return "tone near 0.47 fs";
        case Hard::NoiseBursts: return "noise bursts";
        case Hard::Pulses: return "band-limited pulses";
        case Hard::Square: return "square";
        case Hard::Speech: return "speech-like";
        case Hard::StepsUp: return "tone stepping up";
        case Hard::LowBursts: return "low bursts";
    }
    return "";
}

constexpr Hard hardSignals[] = { Hard::PastAThird, Hard::PastTwoFifths, Hard::NearBandEdge, Hard::NoiseBursts,
                                 Hard::Pulses, Hard::Square, Hard::Speech, Hard::StepsUp, Hard::LowBursts };

// A tone whose frequency glides from `from` to `to` (in cycles per sample) after 5 ms of silence.
void glide (std::vector<double>& x, double rate, double from, double to)
{
    const auto silence = samplesOf (0.005, rate);
    double phase = 0.3;
    for (int i = silence; i < (int) x.size(); ++i)
    {
        const auto cycles = from + (to - from) * (i - silence) / (double) (x.size() - (size_t) silence);
        x[(size_t) i] = std::sin (phase);
        phase += TestSignals::twoPi * cycles;
    }
}

juce::AudioBuffer<float> makeHard (Hard kind, double rate, double seconds, float ceilingDb, float overDb)
{
    const auto samples = samplesOf (seconds, rate);
    std::vector<double> x ((size_t) samples, 0.0);
    std::mt19937 random (5);
    switch (kind)
    {
        case Hard::PastAThird: glide (x, rate, 0.331, 0.336); break;
        case Hard::PastTwoFifths: glide (x, rate, 0.398, 0.402); break;
        case Hard::NearBandEdge: glide (x, rate, 0.46, 0.47); break;
        case Hard::NoiseBursts:
        {
            std::normal_distribution<double> noise (0.0, 1.0);
            const auto period = samplesOf (0.035, rate), burst = samplesOf (0.02, rate);
            for (int i = 0; i < samples; ++i)
                if (i % period >= period - burst)
                    x[(size_t) i] = noise (random);
            break;
        }
        case Hard::Pulses:
        {
            std::uniform_real_distribution<double> fraction (0.0, 1.0);
            const auto spacing = samplesOf (0.004, rate);
            double sign = 1.0;
            for (int centre = spacing; centre + 64 < samples; centre += spacing, sign = -sign)
            {
                const auto at = centre + fraction (random);
                for (int i = centre - 48; i <= centre + 48; ++i)
                {
                    const auto t = i - at;
                    const auto r = t / 48.0;
                    const auto pulse = t == 0.0 ? 1.0 : std::sin (0.94 * juce::MathConstants<double>::pi * t) / (0.94 * juce::MathConstants<double>::pi * t);
                    x[(size_t) i] += sign * pulse * std::cos (0.5 * juce::MathConstants<double>::pi * r) * std::cos (0.5 * juce::MathConstants<double>::pi * r);
                }
            }
            break;
        }
        case Hard::Square:
            for (int i = 0; i < samples; ++i)
                x[(size_t) i] = TestSignals::sineAt (997.0, rate, i) >= 0.0 ? 1.0 : -1.0;
            break;
        case Hard::Speech: x = PeakSignals::speechLike (samples, rate, 1.0); break;
        case Hard::StepsUp:
        {
            // The gain comes down for each step while the tone already plays
            // loud: only a gain flat around the step's first crests, and on
            // time, holds them.
            const auto period = samplesOf (0.01, rate);
            for (int i = 0; i < samples; ++i)
                x[(size_t) i] = std::sin (TestSignals::twoPi * 0.469 * i + 0.2) * (i % period < period / 2 ? 0.2 : 1.0);
            break;
        }
        case Hard::LowBursts:
        {
            // The gain ramps down over the rising first quarter period: the
            // first crest is held only if the gain is flat around it.
            const auto period = samplesOf (0.02, rate);
            for (int i = 0; i < samples; ++i)
                if (i % period < samplesOf (0.01, rate))
                    x[(size_t) i] = TestSignals::sineAt (300.0, rate, i % period);
            break;
        }
    }

    // Silence at the end too, so the limiter's output plays what it holds
    // rather than stopping in the middle of a tone (whose waveform would ring
    // on past a cut the limiter never saw).
    std::fill (x.end() - samplesOf (0.01, rate), x.end(), 0.0);

    double largest = 0.0;
    for (auto v : x)
        largest = std::max (largest, std::abs (v));
    const auto scale = std::pow (10.0, (ceilingDb + overDb) / 20.0) / largest;
    juce::AudioBuffer<float> buffer (1, samples);
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i, (float) (x[(size_t) i] * scale));
    return buffer;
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
// which is the 3 ms look-ahead at every rate.
TEST (TruePeakLimiter, BelowTheCeilingOnlyDelays)
{
    struct Case { double rate; int latency; };
    for (auto c : { Case { 44100.0, 132 }, Case { 48000.0, 144 }, Case { 96000.0, 288 }, Case { 192000.0, 576 } })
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

// The waveform a converter reconstructs from the output (a 16-times reference
// meter) stays at or under the ceiling on the signals that put the most
// between their samples, at every supported rate: tones at the sine's worst
// phases and at the band edge, bursts and pulses starting from silence,
// square waves and speech, 6 dB and 12 dB over the ceiling.
TEST (TruePeakLimiter, ReconstructedWaveformStaysUnderTheCeiling)
{
    std::map<Hard, double> closest;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (float ceiling : { -1.0f, -6.0f })
            for (auto kind : hardSignals)
                for (float over : { 6.0f, 12.0f })
                {
                    SCOPED_TRACE (testing::Message() << nameOf (kind) << " at " << rate << " Hz, ceiling " << ceiling << ", " << over << " dB over");
                    PreparedLimiter limiter (rate, ceiling, 1);
                    auto signal = makeHard (kind, rate, 0.12, ceiling, over);
                    limiter.run (signal);
                    const auto peak = ReferenceTruePeak::measureDb (signal);
                    EXPECT_LE (peak, ceiling + 0.02);
                    const auto distance = peak - ceiling;
                    closest[kind] = closest.count (kind) > 0 ? std::max (closest[kind], distance) : distance;
                    if (peak > ceiling + 0.02)
                        FailureDump::writeWav ("limiterOverReconstructed", signal, rate);
                }
    for (const auto& [kind, distance] : closest)
        std::cout << nameOf (kind) << ": highest true peak " << distance << " dB from the ceiling\n";
}

// Low notes with periods that are no whole number of samples, 6 dB over the
// ceiling: the gain holds between their crests instead of letting up and
// coming down again at the tone's rate, so the held tone stays clean.
TEST (TruePeakLimiter, LowTonesAreNotModulated)
{
    for (double rate : { 44100.0, 48000.0 })
        for (double frequency : { 50.3, 71.7, 99.1, 149.3 })
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz at " << rate << " Hz");
            PreparedLimiter limiter (rate, -1.0f, 1);
            juce::AudioBuffer<float> tone (1, samplesOf (1.2, rate));
            TestSignals::fillSinePrecise (tone, frequency, rate, std::pow (10.0, 5.0 / 20.0));
            limiter.run (tone);

            const auto window = samplesOf (0.2, rate);
            for (int first = samplesOf (0.4, rate); first + window <= tone.getNumSamples(); first += window)
            {
                const auto fit = fitSine (tone, 0, first, first + window, frequency, rate);
                EXPECT_LT (fit.thdPlusNoise, 0.001) << "window from " << first;
                EXPECT_NEAR (Levels::toDb (fit.amplitude), -1.0, 0.25) << "window from " << first;
            }
        }
}

// A lone transient over the ceiling is turned down, not reshaped: the gain
// has come down before the transient's core (its crest and the lobes around
// it, where the waveform between the samples is made) and stays flat across
// it, so the core leaves the limiter as a scaled copy. A gain that arrives a
// few samples late, or that is flat only at the crest, bends the core.
TEST (TruePeakLimiter, ALoneTransientIsScaledNotReshaped)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double offset : { 0.0, 0.3, 0.5, 0.8 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, crest " << offset << " past a sample");
            PreparedLimiter limiter (rate, -1.0f, 1);
            const auto latency = limiter.getLatencySamples();
            const auto centre = samplesOf (0.05, rate);
            const auto length = centre + samplesOf (0.1, rate);
            juce::AudioBuffer<float> input (1, length), output (1, length);
            input.clear();
            const auto amplitude = std::pow (10.0, 5.0 / 20.0);
            for (int i = centre - 48; i <= centre + 48; ++i)
            {
                // A pulse band-limited to 0.47 of the rate, tapered over 48 samples.
                const auto t = i - (centre + offset);
                const auto taper = std::cos (0.5 * juce::MathConstants<double>::pi * t / 49.0);
                const auto pulse = t == 0.0 ? 1.0 : std::sin (0.94 * juce::MathConstants<double>::pi * t) / (0.94 * juce::MathConstants<double>::pi * t);
                input.setSample (0, i, (float) (amplitude * pulse * taper * taper));
            }
            output.makeCopyOf (input);
            limiter.run (output);

            // The core: the crest's two samples and six to either side.
            const auto gainAt = [&] (int i) { return output.getSample (0, i + latency) / input.getSample (0, i); };
            const auto crestGain = gainAt (centre);
            EXPECT_LT (crestGain, 0.9f);
            for (int i = centre - 6; i <= centre + 7; ++i)
            {
                if (std::abs (input.getSample (0, i)) > 1.0e-3f)
                {
                    EXPECT_NEAR (gainAt (i) / crestGain, 1.0f, 1.0e-4f) << "sample " << i - centre << " from the crest";
                }
            }
        }
}

// A ceiling lowered while the limiter works holds from the next sample out:
// what was already in the look-ahead is measured against the new ceiling.
TEST (TruePeakLimiter, LoweredCeilingHoldsWhatIsInTheLookAhead)
{
    for (double rate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        PreparedLimiter limiter (rate, -1.0f, 1);
        auto signal = makeHard (Hard::Speech, rate, 0.5, -1.0f, 6.0f);
        const auto change = samplesOf (0.25, rate) / blockSize * blockSize;
        juce::AudioBuffer<float> before (signal.getArrayOfWritePointers(), 1, 0, change);
        juce::AudioBuffer<float> after (signal.getArrayOfWritePointers(), 1, change, signal.getNumSamples() - change);
        limiter.run (before);
        limiter.stage.setCeilingDb (-6.0f);
        limiter.run (after);
        // From a few samples on, past the waveform's crossing from the old level.
        EXPECT_LE (ReferenceTruePeak::measureDb (signal, change + 8), -6.0 + 0.02);
    }
}

// Switched on after listening while off, the limiter plays the look-ahead it
// listened to as it was (its owner fades into it), without a step, and holds
// everything after it.
TEST (TruePeakLimiter, SwitchedOnAfterListeningContinuesTheStream)
{
    constexpr double rate = 48000.0;
    PreparedLimiter limiter (rate, -1.0f, 1);
    auto loud = makeHard (Hard::Speech, rate, 0.3, -1.0f, 9.0f);
    const auto split = samplesOf (0.15, rate) / blockSize * blockSize;
    juce::AudioBuffer<float> listened (loud.getArrayOfWritePointers(), 1, 0, split);
    limiter.stage.listen (juce::dsp::AudioBlock<const float> (listened));
    EXPECT_EQ (limiter.getGainReductionDb(), 0.0f);

    juce::AudioBuffer<float> played (loud.getArrayOfWritePointers(), 1, split, loud.getNumSamples() - split);
    limiter.run (played);
    const auto latency = limiter.getLatencySamples();
    EXPECT_EQ (played.getSample (0, 0), listened.getSample (0, split - latency));
    const auto peak = ReferenceTruePeak::measureDb (played, latency + 8);
    EXPECT_LE (peak, -1.0 + 0.02);
    EXPECT_GT (peak, -1.0 - 1.0);
}
