#include "effects/MatchGain.h"
#include "effects/PhraseRider.h"
#include "AllocationCounter.h"
#include "PeakSignals.h"
#include "ReferenceLoudness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int channels = 2;

int samplesOf (double seconds, double rate) { return (int) std::lround (seconds * rate); }

// A stream built piece by piece: phrases of speech-like audio at a given
// loudness (measured by the independent meter) and pauses of room tone.
class Take
{
public:
    explicit Take (double sampleRate) : rate (sampleRate) {}

    Take& phrase (double lufs, double seconds)
    {
        const auto length = samplesOf (seconds, rate);
        // Each phrase a different stretch of the voice, the right channel quieter.
        const auto voice = PeakSignals::speechLike (speechOffset + length, rate, 1.0);
        juce::AudioBuffer<float> piece (channels, length);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                piece.setSample (ch, i, (float) (voice[(size_t) (speechOffset + i)] * (ch == 0 ? 1.0 : 0.7)));
        speechOffset += length;
        ReferenceLoudness meter (channels, rate);
        meter.add (piece, 0, length);
        piece.applyGain ((float) std::pow (10.0, (lufs - meter.integrated()) / 20.0));
        return append (piece);
    }

    // Uniform noise at `dbfs` RMS on each channel.
    Take& roomTone (double seconds, double dbfs = -60.0)
    {
        juce::AudioBuffer<float> piece (channels, samplesOf (seconds, rate));
        TestSignals::fillNoise (piece, random, (float) (std::sqrt (3.0) * std::pow (10.0, dbfs / 20.0)));
        return append (piece);
    }

    juce::AudioBuffer<float> audio;
    // Where each piece starts, in samples.
    std::vector<int> starts;

private:
    Take& append (const juce::AudioBuffer<float>& piece)
    {
        const auto at = audio.getNumSamples();
        starts.push_back (at);
        audio.setSize (channels, at + piece.getNumSamples(), true);
        for (int ch = 0; ch < channels; ++ch)
            audio.copyFrom (ch, at, piece, ch, 0, piece.getNumSamples());
        return *this;
    }

    double rate;
    int speechOffset = 0;
    std::mt19937 random { 5 };
};

// Runs `audio` through MATCH around a chain that is a gain of chainDb (sample) dB,
// in host blocks of `hostBlock`; returns the chain's output before MATCH and
// after it, and calls `afterBlock` with the end of each host block.
struct MatchRun
{
    juce::AudioBuffer<float> chainOutput, output;
};

MatchRun runMatch (MatchGain& match, const juce::AudioBuffer<float>& audio, int hostBlock,
                   const std::function<double (int)>& chainDb, const std::function<void (int)>& afterBlock = {})
{
    MatchRun run { audio, audio };
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            run.chainOutput.setSample (ch, i, audio.getSample (ch, i) * (float) std::pow (10.0, chainDb (i) / 20.0));
    run.output.makeCopyOf (run.chainOutput);
    for (int start = 0; start < audio.getNumSamples(); start += hostBlock)
    {
        const auto count = (size_t) std::min (hostBlock, audio.getNumSamples() - start);
        match.measureInput (juce::dsp::AudioBlock<const float> (audio).getSubBlock ((size_t) start, count));
        match.apply (juce::dsp::AudioBlock<float> (run.output).getSubBlock ((size_t) start, count));
        if (afterBlock)
            afterBlock (start + (int) count);
    }
    return run;
}

void runRider (PhraseRider& rider, juce::AudioBuffer<float>& audio, int hostBlock, const std::function<void (int)>& afterBlock = {})
{
    for (int start = 0; start < audio.getNumSamples(); start += hostBlock)
    {
        const auto count = (size_t) std::min (hostBlock, audio.getNumSamples() - start);
        rider.process (juce::dsp::AudioBlock<float> (audio).getSubBlock ((size_t) start, count));
        if (afterBlock)
            afterBlock (start + (int) count);
    }
}

// Least-squares fit, in double, of a sine of known frequency to samples
// [first, end) of channel 0: the RMS of what the fit leaves relative to the fit's (THD+N).
double thdPlusNoise (const juce::AudioBuffer<float>& audio, int first, int end, double frequency, double rate)
{
    double ss = 0.0, sc = 0.0, cc = 0.0, xs = 0.0, xc = 0.0;
    for (int i = first; i < end; ++i)
    {
        const auto s = std::sin (TestSignals::twoPi * frequency * i / rate), c = std::cos (TestSignals::twoPi * frequency * i / rate);
        const auto x = (double) audio.getSample (0, i);
        ss += s * s; sc += s * c; cc += c * c; xs += x * s; xc += x * c;
    }
    const auto det = ss * cc - sc * sc;
    const auto a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double residual = 0.0;
    for (int i = first; i < end; ++i)
    {
        const auto e = audio.getSample (0, i) - a * std::sin (TestSignals::twoPi * frequency * i / rate)
                                              - b * std::cos (TestSignals::twoPi * frequency * i / rate);
        residual += e * e;
    }
    return std::sqrt (residual / (end - first)) / (std::hypot (a, b) / std::sqrt (2.0));
}
} // namespace

// A chain whose gain steps by +12 dB, then to -3 dB (a 15 dB fall, more than
// between any two factory presets), as a preset step would: 3 s after each step the output is as loud as the input
// (momentary loudness, every 100 ms), and the gain MATCH applies, read from
// the audio itself, never moves by more than 0.2 dB from one 10 ms to the next.
TEST (MatchGain, FollowsAChainStepSmoothly)
{
    struct Case { double rate; int hostBlock; };
    for (auto [rate, hostBlock] : { Case { 48000.0, 480 }, Case { 44100.0, 1000 } })
    {
        SCOPED_TRACE (rate);
        const auto take = Take (rate).phrase (-23.0, 12.0);
        const auto step = samplesOf (6.0, rate);
        MatchGain match;
        match.prepare (rate, hostBlock, channels);
        const auto run = runMatch (match, take.audio, hostBlock, [step] (int i) { return i < step ? 12.0 : -3.0; });

        ReferenceLoudness input (channels, rate), output (channels, rate);
        const auto tenth = samplesOf (0.1, rate);
        for (int end = tenth; end <= take.audio.getNumSamples(); end += tenth)
        {
            input.add (take.audio, end - tenth, tenth);
            output.add (run.output, end - tenth, tenth);
            const auto sinceStep = end < step ? end : end - step;
            if (sinceStep >= samplesOf (3.0, rate))
            {
                EXPECT_NEAR (output.momentary(), input.momentary(), 1.0) << "at " << end / rate << " s";
            }
        }

        // The applied gain in dB, sample by sample, where the signal is large enough to tell.
        const auto window = samplesOf (0.01, rate);
        double lastLow = 0.0, lastHigh = 0.0;
        bool haveLast = false;
        for (int first = 0; first + window <= take.audio.getNumSamples(); first += window)
        {
            double low = 1.0e9, high = -1.0e9;
            for (int i = first; i < first + window; ++i)
                if (std::abs (run.chainOutput.getSample (0, i)) > 1.0e-3f)
                {
                    const auto db = 20.0 * std::log10 (run.output.getSample (0, i) / run.chainOutput.getSample (0, i));
                    low = std::min (low, db);
                    high = std::max (high, db);
                }
            if (low > high)
            {
                haveLast = false; // too quiet to read: the next window has no neighbour to compare with
                continue;
            }
            ASSERT_LT (high - low, 0.2) << "within 10 ms from " << first / rate << " s";
            if (haveLast)
            {
                ASSERT_LT (std::max (high, lastHigh) - std::min (low, lastLow), 0.2) << "10 ms to 10 ms at " << first / rate << " s";
            }
            lastLow = low;
            lastHigh = high;
            haveLast = true;
        }
    }
}

// Five seconds of room tone between two phrases, through a chain that lifts
// the room tone far more than the voice (as make-up gain does): neither MATCH
// nor RIDE moves by more than 1 dB across the pause, whether the room tone is
// under the absolute gate (-60 dBFS) or above it but far under the voice.
TEST (LoudnessGains, HoldThroughPauses)
{
    constexpr double rate = 48000.0;
    constexpr int hostBlock = 256;
    struct Case { double voiceLufs, roomToneDbfs; };
    for (auto [voiceLufs, roomToneDbfs] : { Case { -26.0, -60.0 }, Case { -16.0, -50.0 } })
    {
        SCOPED_TRACE ("room tone at " + std::to_string (roomToneDbfs) + " dBFS");
        const auto take = Take (rate).phrase (voiceLufs, 4.0).roomTone (5.0, roomToneDbfs).phrase (voiceLufs, 4.0);
        const auto pauseStart = take.starts[1], pauseEnd = take.starts[2];
        const auto near = [] (int end, int at) { return end > at - hostBlock && end <= at; };

        MatchGain match;
        match.prepare (rate, hostBlock, channels);
        double matchAtStart = 0.0, matchAtEnd = 0.0;
        runMatch (match, take.audio, hostBlock,
                  [&] (int i) { return i >= pauseStart && i < pauseEnd ? 30.0 : 6.0; },
                  [&] (int end) {
                      if (near (end, pauseStart)) matchAtStart = match.getGainDb();
                      if (near (end, pauseEnd)) matchAtEnd = match.getGainDb();
                  });
        EXPECT_NEAR (matchAtStart, -6.0, 1.0);
        EXPECT_NEAR (matchAtEnd, matchAtStart, 1.0);

        PhraseRider rider;
        rider.prepare (rate, hostBlock, channels);
        auto audio = take.audio;
        double rideAtStart = 0.0, rideAtEnd = 0.0;
        runRider (rider, audio, hostBlock, [&] (int end) {
            if (near (end, pauseStart)) rideAtStart = rider.getGainDb();
            if (near (end, pauseEnd)) rideAtEnd = rider.getGainDb();
        });
        EXPECT_NEAR (rideAtStart, -18.0 - voiceLufs, 1.0);
        EXPECT_NEAR (rideAtEnd, rideAtStart, 1.0);
    }
}

// A take whose four phrases sit 18 LU apart, with pauses between them: RIDE
// brings the last 2 s of every phrase to its target.
TEST (PhraseRider, LevelsPhrasesToTheTarget)
{
    const double levels[] = { -30.0, -12.0, -24.0, -18.0 };
    for (auto rate : { 44100.0, 48000.0 })
        for (auto target : { -18.0f, -24.0f })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, target " + std::to_string (target));
            Take take (rate);
            for (auto level : levels)
                take.phrase (level, 3.0).roomTone (1.0);
            PhraseRider rider;
            rider.prepare (rate, 512, channels);
            rider.setTargetLufs (target);
            auto audio = take.audio;
            runRider (rider, audio, 512);

            ReferenceLoudness input (channels, rate), output (channels, rate);
            int fed = 0;
            for (int phrase = 0; phrase < 4; ++phrase)
            {
                const auto end = take.starts[(size_t) (2 * phrase + 1)];
                input.add (take.audio, fed, end - fed);
                output.add (audio, fed, end - fed);
                fed = end;
                ASSERT_NEAR (input.window (2000), levels[phrase], 1.0) << "phrase " << phrase << " as made";
                EXPECT_NEAR (output.window (2000), target, 2.0) << "phrase " << phrase;
            }
        }
}

// A held note stays a clean note: once RIDE has found its gain, a steady
// tone's blocks all measure the same and the gain does not move with the waveform.
TEST (PhraseRider, DoesNotModulateAHeldTone)
{
    for (auto rate : { 44100.0, 48000.0 })
        for (auto frequency : { 1000.0, 113.0 })
        {
            SCOPED_TRACE (std::to_string (frequency) + " Hz at " + std::to_string (rate));
            auto tone = TestSignals::sineBuffer (channels, samplesOf (5.0, rate), frequency, rate, 0.05f);
            PhraseRider rider;
            rider.prepare (rate, 512, channels);
            runRider (rider, tone, 512);
            EXPECT_GT (rider.getGainDb(), 3.0f);
            const auto window = samplesOf (0.1, rate);
            for (int first = samplesOf (2.0, rate); first + window <= tone.getNumSamples(); first += window)
                ASSERT_LT (thdPlusNoise (tone, first, first + window, frequency, rate), 0.001) << "from " << first / rate << " s";
        }
}

// The target stays within -30..-10 LUFS and NaN changes nothing; the gains
// stay within their ranges however far off the levels are.
TEST (LoudnessGains, KeepTheirRanges)
{
    PhraseRider rider;
    EXPECT_EQ (rider.getTargetLufs(), -18.0f);
    const std::pair<float, float> targets[] = { { -40.0f, -30.0f }, { 0.0f, -10.0f }, { -22.5f, -22.5f },
                                                { std::numeric_limits<float>::quiet_NaN(), -22.5f },
                                                { std::numeric_limits<float>::infinity(), -10.0f } };
    for (auto [request, expected] : targets)
    {
        rider.setTargetLufs (request);
        EXPECT_EQ (rider.getTargetLufs(), expected) << request;
    }

    constexpr double rate = 48000.0;
    rider.prepare (rate, 512, channels);
    rider.setTargetLufs (-10.0f);
    auto quiet = Take (rate).phrase (-45.0, 4.0).audio;
    runRider (rider, quiet, 512);
    EXPECT_FLOAT_EQ (rider.getGainDb(), 12.0f);

    for (auto chainDb : { -40.0, 40.0 })
    {
        MatchGain match;
        match.prepare (rate, 512, channels);
        runMatch (match, Take (rate).phrase (-30.0, 6.0).audio, 512, [chainDb] (int) { return chainDb; });
        EXPECT_FLOAT_EQ (match.getGainDb(), chainDb > 0.0 ? -24.0f : 24.0f);
    }
}

// Once prepared, neither stage allocates, whatever the block sizes, and a
// non-finite block leaves them with finite gains that follow the signal again.
TEST (LoudnessGains, RealTimeSafeAndRecoverFromNonFiniteBlocks)
{
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 2048;
    const auto take = Take (rate).phrase (-20.0, 8.0);
    auto poisoned = take.audio;
    for (int i = 1000; i < 3000; ++i)
        poisoned.setSample (i % 2, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());

    MatchGain match;
    PhraseRider rider;
    match.prepare (rate, maxBlock, channels);
    rider.prepare (rate, maxBlock, channels);
    auto riderAudio = poisoned;
    auto matchAudio = poisoned;
    std::size_t allocations = 0;
    {
        ScopedAllocationCounter counter;
        const int sizes[] = { maxBlock, 1, 37, 512, 1500 };
        int start = 0;
        for (int round = 0; start < poisoned.getNumSamples(); ++round)
        {
            const auto count = std::min (sizes[round % 5], poisoned.getNumSamples() - start);
            const auto in = juce::dsp::AudioBlock<const float> (poisoned).getSubBlock ((size_t) start, (size_t) count);
            match.measureInput (in);
            match.apply (juce::dsp::AudioBlock<float> (matchAudio).getSubBlock ((size_t) start, (size_t) count));
            rider.process (juce::dsp::AudioBlock<float> (riderAudio).getSubBlock ((size_t) start, (size_t) count));
            rider.setTargetLufs (round % 2 == 0 ? -20.0f : -16.0f);
            start += count;
        }
        allocations = counter.getCount();
    }
    EXPECT_EQ (allocations, 0u);
    // A unity chain: MATCH returns to 0 dB; RIDE to the target (-20 or -16 LUFS).
    EXPECT_NEAR (match.getGainDb(), 0.0f, 0.5f);
    EXPECT_TRUE (std::isfinite (rider.getGainDb()));
    EXPECT_GT (rider.getGainDb(), -2.0f);
    EXPECT_LT (rider.getGainDb(), 6.0f);
    for (int i = samplesOf (1.0, rate); i < riderAudio.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (riderAudio.getSample (0, i)) && std::isfinite (matchAudio.getSample (1, i))) << i;
}

// A shouted phrase after a pause that held a whisper's gain: RIDE brings its
// start down within a few hundred milliseconds (the 400 ms from 300 ms after
// the onset already within 3 LU of the target, where the held gain alone
// would leave it 18 LU over), while a whisper after a shout rises at the usual speed.
TEST (PhraseRider, ALoudPhraseAfterAPauseIsBroughtDownFast)
{
    for (auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        Take take (rate);
        take.phrase (-30.0, 3.0).roomTone (1.0).phrase (-12.0, 3.0).roomTone (1.0).phrase (-30.0, 3.0);
        PhraseRider rider;
        rider.prepare (rate, 512, channels);
        auto audio = take.audio;
        runRider (rider, audio, 512);

        const auto loudness = [&] (int from, int to) {
            ReferenceLoudness meter (channels, rate);
            meter.add (audio, from, to - from);
            return meter.integrated();
        };
        const auto shout = take.starts[2], whisper = take.starts[4];
        EXPECT_NEAR (loudness (shout + samplesOf (0.3, rate), shout + samplesOf (0.7, rate)), -18.0, 3.0);
        // A quiet start is not a danger: after 400 ms it is still well under the target.
        EXPECT_LT (loudness (whisper + samplesOf (0.1, rate), whisper + samplesOf (0.5, rate)), -23.0);
    }
}
