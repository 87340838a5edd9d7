/*
 * Tests the fourth-order Linkwitz-Riley stage and the multiband compressor built from its pairs. A
 * stage's impulse response is run in blocks, measured by a plain DFT and compared with the
 * bilinear-transform reference. It is also compared bit for bit with JUCE's LinkwitzRileyFilter,
 * summed with its opposite side to show a flat total, and checked at out-of-range cutoffs, on
 * non-finite input and after a runaway. The multiband tests split at one frequency and pass a
 * DryBufferPool in the context. They check the flat sum, a de-esser layout and the cases where
 * audio passes unchanged.
 */
#include "effects/LinkwitzRiley4th.h"
#include "effects/LinkwitzRileyState.h"
#include "effects/MultibandCompressor.h"
#include "processor/DryBufferPool.h"
#include "Levels.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr int responseLength = 16384; // 0.34 s: every band filter here has decayed far below -120 dB by then

// Magnitude in dB of an impulse response at one frequency (plain DFT in double).
double magnitudeDb (const std::vector<float>& impulseResponse, double frequency)
{
    std::complex<double> sum;
    // Angular frequency in radians per sample; the sum is the DTFT X(w) = sum of h[n] e^(-i w n)
    // over the whole response.
    const auto w = 2.0 * pi * frequency / rate;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += (double) impulseResponse[n] * std::polar (1.0, -w * (double) n);
    // A sum of exactly zero would give -inf dB here.
    return 20.0 * std::log10 (std::abs (sum));
}

// Fourth-order Linkwitz-Riley magnitude after the bilinear transform with the
// cutoff prewarped: the squared second-order Butterworth on tan(pi f / rate).
double referenceDb (bool highPass, double cutoff, double frequency)
{
    // At f equal to the cutoff x = 1, so both sides give 1/2, that is -6.02 dB.
    const auto x = std::pow (std::tan (pi * frequency / rate) / std::tan (pi * cutoff / rate), 4.0);
    // The low-pass magnitude 1/(1 + x) and the high-pass x/(1 + x) add to exactly 1; with in-phase
    // outputs this is the flat sum tested below.
    return 20.0 * std::log10 (highPass ? x / (1.0 + x) : 1.0 / (1.0 + x));
}

std::vector<double> logSpacedFrequencies (int count)
{
    std::vector<double> frequencies;
    for (int i = 0; i < count; ++i)
        frequencies.push_back (20.0 * std::pow (1000.0, i / (double) (count - 1))); // 20 Hz .. 20 kHz
    return frequencies;
}

void prepareStage (FX& stage, int channels = 1, int blockSize = 512)
{
    stage.sampleRate = (float) rate;
    // The stage gets the rate both as its field and in the spec, with maxBlockSize and channels
    // matching what the test will feed it.
    stage.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
}

// Runs `process` over a unit impulse in blocks and returns the response.
std::vector<float> impulseResponse (int blockSize, const std::function<void (juce::dsp::AudioBlock<float>&)>& process)
{
    juce::AudioBuffer<float> buffer (1, responseLength);
    buffer.clear();
    // A unit impulse at sample 0; everything after it is zero, so the buffer ends up holding the
    // impulse response.
    buffer.setSample (0, 0, 1.0f);
    juce::dsp::AudioBlock<float> whole (buffer);
    for (int start = 0; start < responseLength; start += blockSize)
    {
        // jmin trims the last block to what is left of the buffer, so no sub-block runs past its
        // end.
        auto block = whole.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, responseLength - start));
        process (block);
    }
    // Only channel 0 is returned; the impulse buffer is mono.
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + responseLength };
}

std::vector<float> stageResponse (LinkwitzRiley4th& stage)
{
    // No scratch pool is given, which is enough for a single stage.
    return impulseResponse (512, [&] (juce::dsp::AudioBlock<float>& block) { stage.process (FXContext (block, nullptr)); });
}
} // namespace

TEST (LinkwitzRiley4th, EachSideMatchesTheAnalyticResponse)
{
    for (bool highPass : { false, true })
    {
        SCOPED_TRACE (highPass ? "high-pass" : "low-pass");
        LinkwitzRiley4th stage (highPass);
        stage.setParameter (0, 1000.0f); // before prepare: used by prepare
        prepareStage (stage);
        const auto response = stageResponse (stage);

        EXPECT_NEAR (magnitudeDb (response, 1000.0), 20.0 * std::log10 (0.5), 0.01); // -6.02 dB at the cutoff
        for (double f : logSpacedFrequencies (25))
        {
            const auto expected = referenceDb (highPass, 1000.0, f);
            if (expected > -80.0) // below that the response is down in float rounding noise
            {
                // 0.01 dB down to -80 dB checks the whole response, not just the cutoff point.
                EXPECT_NEAR (magnitudeDb (response, f), expected, 0.01) << f << " Hz";
            }
        }
    }
}

// The stage runs its channels in pairs through its own loop; JUCE's
// LinkwitzRileyFilter, fed one sample at a time, must give the same bits, for
// one, two and three channels, both sides, over blocks of changing length.
TEST (LinkwitzRiley4th, BlockLoopEqualsJuceFilterBitForBit)
{
    for (bool highPass : { false, true })
        for (int channels : { 1, 2, 3 })
        {
            SCOPED_TRACE (std::string (highPass ? "high-pass, " : "low-pass, ") + std::to_string (channels) + " channels");
            LinkwitzRiley4th stage (highPass, 200.0f);
            prepareStage (stage, channels);

            // The reference is configured like the stage and is never reset between blocks, so its
            // state runs on as the stage's does.
            juce::dsp::LinkwitzRileyFilter<float> reference;
            reference.setType (highPass ? juce::dsp::LinkwitzRileyFilterType::highpass
                                        : juce::dsp::LinkwitzRileyFilterType::lowpass);
            reference.prepare ({ rate, 512, (juce::uint32) channels });
            reference.setCutoffFrequency (200.0f);

            // A fixed seed makes the input the same on every run.
            juce::Random random (11);
            // Lengths of 1, odd and full, so that the stage's state must carry correctly across
            // block boundaries of any length.
            for (int length : { 1, 31, 64, 333, 512, 7 })
            {
                juce::AudioBuffer<float> buffer (channels, length);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < length; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
                auto expected = buffer;
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < length; ++i)
                        expected.setSample (ch, i, reference.processSample (ch, expected.getSample (ch, i)));

                juce::dsp::AudioBlock<float> block (buffer);
                stage.process (FXContext (block, nullptr));
                for (int ch = 0; ch < channels; ++ch)
                    ASSERT_EQ (0, std::memcmp (buffer.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) length))
                        << "channel " << ch << ", block of " << length;
            }
        }
}

TEST (LinkwitzRiley4th, LowAndHighBandsSumToAFlatMagnitude)
{
    for (float cutoff : { 200.0f, 2000.0f })
    {
        SCOPED_TRACE (cutoff);
        LinkwitzRiley4th low (false, cutoff), high (true, cutoff);
        prepareStage (low);
        prepareStage (high);
        const auto lowResponse = stageResponse (low);
        const auto highResponse = stageResponse (high);

        std::vector<float> sum (responseLength);
        // Adding the two impulse responses gives the response of the summed outputs, because both
        // filters are linear.
        for (int n = 0; n < responseLength; ++n)
            sum[(size_t) n] = lowResponse[(size_t) n] + highResponse[(size_t) n];
        for (double f : logSpacedFrequencies (40))
            EXPECT_NEAR (magnitudeDb (sum, f), 0.0, 0.05) << f << " Hz";
    }
}

TEST (LinkwitzRiley4th, CutoffsOutsideTheBandSilenceOrPassByType)
{
    struct Case { bool highPass; float cutoff; StageState state; };
    // At or below 0 Hz a high-pass passes everything and a low-pass nothing; above the Nyquist
    // frequency it is the reverse. 24000 Hz, exactly Nyquist at 48 kHz, still passes a low-pass.
    for (auto c : { Case { true, 0.0f, StageState::PassThrough }, Case { false, 0.0f, StageState::Silent },
                    Case { true, -5.0f, StageState::PassThrough }, Case { true, 30000.0f, StageState::Silent },
                    Case { false, 30000.0f, StageState::PassThrough }, Case { false, 24000.0f, StageState::PassThrough } })
    {
        SCOPED_TRACE (testing::Message() << (c.highPass ? "high-pass " : "low-pass ") << c.cutoff);
        LinkwitzRiley4th stage (c.highPass);
        prepareStage (stage, 2);
        // Set after prepare: the state must follow the new cutoff at once.
        stage.setParameter (0, c.cutoff);
        EXPECT_EQ (stage.getState(), c.state);

        juce::AudioBuffer<float> buffer (2, 32), out (2, 32);
        for (int i = 0; i < 32; ++i)
            buffer.setSample (1, i, 0.1f * (float) (i % 7));
        buffer.setSample (0, 3, 1.0f);
        juce::dsp::AudioBlock<float> block (buffer), outBlock (out);
        out.clear();
        // 7.0 planted in the output: passing through must overwrite it, and silencing must clear
        // it.
        out.setSample (1, 5, 7.0f);

        // The non-replacing call runs first, while block still holds the input, so out receives an
        // unfiltered copy; the in-place call follows.
        stage.process (FXContextNonReplacing (block, outBlock));
        stage.process (FXContext (block, nullptr));
        const bool silent = c.state == StageState::Silent;
        EXPECT_EQ (buffer.getSample (1, 5), silent ? 0.0f : 0.5f);
        EXPECT_EQ (out.getSample (1, 5), silent ? 0.0f : 0.5f);
        EXPECT_EQ (out.getSample (0, 3), silent ? 0.0f : 1.0f);
    }
}

TEST (LinkwitzRiley4th, NonFiniteInputClearsTheStateAtTheBlockEnd)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        LinkwitzRiley4th stage (false, 1000.0f);
        prepareStage (stage);
        juce::AudioBuffer<float> buffer (1, 64);
        buffer.clear();
        // One bad sample in the middle of an otherwise silent block.
        buffer.setSample (0, 10, bad);
        juce::dsp::AudioBlock<float> block (buffer);
        stage.process (FXContext (block, nullptr));

        buffer.clear();
        // A clean impulse in the next block: the outputs must be finite from its first sample.
        buffer.setSample (0, 0, 1.0f);
        stage.process (FXContext (block, nullptr));
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << i;
        EXPECT_GT (buffer.getSample (0, 5), 0.0f); // and it filters again
    }
}

// A runaway (a huge finite input) leaves every state value within +-1000
// after the block, so the filter recovers by itself.
TEST (LinkwitzRiley4th, StateIsHeldWithinAThousandAfterEveryBlock)
{
    for (bool highPass : { false, true })
    {
        SCOPED_TRACE (highPass ? "high-pass" : "low-pass");
        LinkwitzRiley4th stage (highPass, 200.0f);
        prepareStage (stage, 2);
        juce::AudioBuffer<float> buffer (2, 64);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, 1.0e7f);
        juce::dsp::AudioBlock<float> block (buffer);
        stage.process (FXContext (block, nullptr));

        // A copy of the filter, taken to read its state values.
        auto filter = stage.getFilter();
        float largest = 0.0f;
        // forEachValue visits every state value; this keeps the largest magnitude.
        LinkwitzRileyState::forEachValue (filter, [&largest] (float& v) { largest = std::max (largest, std::abs (v)); });
        EXPECT_GT (largest, 100.0f); // held, not zeroed
        EXPECT_LE (largest, 1000.0f);
    }
}

namespace
{
struct PooledSignal
{
    // Scratch buffers for the given channels and block size, allocated before the test's
    // processing begins.
    PooledSignal (int channels, int blockSize) { pool.allocateUnallocated (channels, blockSize); }
    DryBufferPool pool;
};
} // namespace

TEST (MultibandCompressor, TwoBandsWithoutCompressionSumToAFlatMagnitude)
{
    MultibandCompressor multiband;
    // One crossover frequency gives two bands.
    multiband.setBands ({ 200.0f });
    ASSERT_EQ (multiband.getNumBands(), 2);
    EXPECT_EQ (multiband.getNumParameters(), 6);
    // The outer edges' filters are bypassed: band 0 has only its 200 Hz low-pass and band 1 only
    // its 200 Hz high-pass, while the bypassed ones read cutoffs 1 and 3000.
    EXPECT_TRUE (multiband.getHighPass (0).bypassed);
    EXPECT_EQ (multiband.getHighPass (0).getParameter (0), 1.0f);
    EXPECT_EQ (multiband.getLowPass (0).getParameter (0), 200.0f);
    EXPECT_FALSE (multiband.getLowPass (0).bypassed);
    EXPECT_EQ (multiband.getHighPass (1).getParameter (0), 200.0f);
    EXPECT_TRUE (multiband.getLowPass (1).bypassed);
    EXPECT_EQ (multiband.getLowPass (1).getParameter (0), 3000.0f);
    EXPECT_TRUE (multiband.getHighPass (1).isHighPass());
    EXPECT_FALSE (multiband.getLowPass (1).isHighPass());

    for (int band = 0; band < 2; ++band)
        multiband.getCompressor (band).setParameter (1, 1.0f);
    multiband.setParameter (0, 5.0f); // no parameters of its own
    EXPECT_EQ (multiband.getParameter (0), 0.0f);

    const int blockSize = 64;
    PooledSignal signal (1, blockSize);
    // The block size matches the pool's buffers and the 64-sample blocks impulseResponse feeds.
    prepareStage (multiband, 1, blockSize);
    const auto response = impulseResponse (blockSize, [&] (juce::dsp::AudioBlock<float>& block) {
        multiband.process (FXContext (block, &signal.pool));
    });

    for (double f : logSpacedFrequencies (40))
        EXPECT_NEAR (magnitudeDb (response, f), 0.0, 0.05) << f << " Hz";
    // Every buffer taken from the pool during processing has been returned.
    EXPECT_EQ (signal.pool.getNumFreeBuffers(), DryBufferPool::initialBuffers);
}

TEST (MultibandCompressor, CompressesOnlyTheBandsWhoseCompressorRuns)
{
    // The de-esser layout: split at 2 kHz, the low band's compressor bypassed,
    // the high band compressed with threshold -35 dB, slope 0.2 and an instant attack.
    MultibandCompressor multiband;
    // The split is at 2 kHz: band 0 is the low band, band 1 the high one.
    multiband.setBands ({ 2000.0f });
    multiband.getCompressor (0).bypassed = true;
    // Threshold -35 dB, slope 0.2, attack 0, release 0.2 s, knee 10 dB.
    multiband.getCompressor (1).set (-35.0f, 0.2f, 0.0f, 0.2f, 10.0f);
    const int blockSize = 64; // 8 periods of 6 kHz
    PooledSignal signal (2, blockSize);
    prepareStage (multiband, 2, blockSize);

    // The two Linkwitz-Riley outputs are in phase, so the output amplitude is
    // |low| + g |high| with g the high band compressor's static gain for the
    // level of the high band (a full-scale sine's RMS times |high|).
    const auto expectedDb = [] (double frequency) {
        const auto low = std::pow (10.0, referenceDb (false, 2000.0, frequency) / 20.0);
        const auto high = std::pow (10.0, referenceDb (true, 2000.0, frequency) / 20.0);
        const auto highLevelDb = 20.0 * std::log10 (std::sqrt (0.5) * high);
        // The line without a knee holds for both tones: at 6 kHz the high band is near -3.1 dB,
        // about 32 dB over, giving roughly 25.5 dB of reduction; at 150 Hz it is far below -40 dB,
        // under the knee, so 0.
        const auto reductionDb = juce::jmax (0.0, (highLevelDb + 35.0) * 0.8);
        return 20.0 * std::log10 (low + high * std::pow (10.0, -reductionDb / 20.0));
    };
    for (double frequency : { 150.0, 6000.0 })
    {
        SCOPED_TRACE (frequency);
        auto buffer = TestSignals::sineBuffer (2, 4800, frequency, rate);
        juce::dsp::AudioBlock<float> whole (buffer);
        // 75 blocks of 64 samples, all through the same compressor, so the envelope and the filter
        // state carry across blocks.
        for (int start = 0; start < 4800; start += blockSize)
        {
            auto block = whole.getSubBlock ((size_t) start, (size_t) blockSize);
            multiband.process (FXContext (block, &signal.pool));
        }
        // Level of the last 1600 samples (whole periods of both test tones).
        const auto levelDb = Levels::powerToDb (Levels::meanSquare (buffer, 1, 3200, 4800) / 0.5);
        // Mean square over samples 3200 to 4800 of channel 1, divided by 0.5 (a full-scale
        // sine's), so 0 dB means an unchanged amplitude; the first 3200 samples let the filters
        // and envelope settle.
        EXPECT_NEAR (levelDb, expectedDb (frequency), 0.05);
    }
}

TEST (MultibandCompressor, WithoutScratchBuffersOrBandsTheAudioPassesUnchanged)
{
    juce::AudioBuffer<float> buffer (1, 16);
    for (int i = 0; i < 16; ++i)
        buffer.setSample (0, i, 0.25f);
    juce::dsp::AudioBlock<float> block (buffer);

    // No setBands call: a multiband with no bands.
    MultibandCompressor empty;
    prepareStage (empty);
    empty.process (FXContext (block, nullptr));

    // It has bands but gets a null pool, so it has no scratch buffers to split into.
    MultibandCompressor noPool;
    noPool.setBands ({ 500.0f });
    prepareStage (noPool);
    noPool.process (FXContext (block, nullptr));
    // Both instances processed the same buffer in turn, so this one check covers both.
    EXPECT_EQ (buffer.getSample (0, 15), 0.25f);
}
