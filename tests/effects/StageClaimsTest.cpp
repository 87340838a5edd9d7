// Claims every effect stage makes, run over each stage type with the settings
// its own tests use: silence in gives silence out once the tail has passed, a
// block of NaN and infinities is recovered from, the non-replacing form writes
// what the in-place form would, and processing allocates nothing once warm.

#include "chain/VocalTaps.h"
#include "convolution/RTSingleReverb.h"
#include "effects/LinkwitzRiley4th.h"
#include "effects/MinorPitchShifter.h"
#include "effects/MultibandCompressor.h"
#include "effects/RTCompressor.h"
#include "effects/RTGain.h"
#include "effects/RTPan.h"
#include "effects/RTTruePeakLimiter.h"
#include "effects/SuperTapDelay.h"
#include "effects/butterworth/RTButterworth.h"
#include "processor/DryBufferPool.h"
#include "AllocationCounter.h"
#include "FailureDump.h"
#include "Levels.h"
#include "TestSignals.h"

#include <FeroluneData.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int maxBlock = 512;

// Each trait makes one stage, set up as that stage's own tests set it up, and
// names how long its output may ring on after the input stops (the tail) and
// how long its state remembers the input (the tail, or the compressors'
// envelope release). Stages take mono and stereo blocks, and keep their
// settings while processing, unless their trait says otherwise.
struct MonoOrStereo
{
    static std::vector<int> channelCounts() { return { 1, 2 }; }
    // Changes a setting between blocks, as a host moving a control would.
    static void move (FX&, int /*step*/) {}
};

template <RTCompressor::DetectorMode Mode>
struct CompressorStage : MonoOrStereo
{
    static std::unique_ptr<FX> make()
    {
        return std::make_unique<RTCompressor> (-12.0f, 0.25f, 0.002f, 0.05f, 3.0f, 0.0f, 0.0f, Mode);
    }
    static constexpr double tailSeconds = 0.0;   // a gain on the input: silence stays silence at once
    static constexpr double memorySeconds = 0.5; // ten times the 50 ms release
};

// The vocal chain's kind of setting: a lower threshold, slower release, harder knee.
template <RTCompressor::DetectorMode Mode>
struct DeepCompressorStage : MonoOrStereo
{
    static std::unique_ptr<FX> make()
    {
        return std::make_unique<RTCompressor> (-20.0f, 0.25f, 0.003f, 0.1f, 4.0f, 0.0f, 0.0f, Mode);
    }
    static constexpr double tailSeconds = 0.0;
    static constexpr double memorySeconds = 1.0; // ten times the 100 ms release
};

struct GainStage : MonoOrStereo
{
    static std::unique_ptr<FX> make() { return std::make_unique<RTGain> (1.5f); }
    static constexpr double tailSeconds = 0.0;
    static constexpr double memorySeconds = tailSeconds;
};

struct TruePeakLimiterStage : MonoOrStereo
{
    static std::unique_ptr<FX> make()
    {
        auto limiter = std::make_unique<RTTruePeakLimiter>();
        limiter->setCeilingDb (-3.0f); // under the busy signal's peaks, so it limits
        return limiter;
    }
    // Moves the ceiling between blocks, as the editor would.
    static void move (FX& limiter, int step) { limiter.setParameter (0, -3.0f - 0.1f * (float) (step % 10)); }
    static constexpr double tailSeconds = 0.006;  // the 3 ms look-ahead
    static constexpr double memorySeconds = 0.5;  // the gain's hold and release after a cut
};

struct PanStage
{
    // A stereo stage: in place it leaves other layouts alone, non-replacing it writes no mono output.
    static std::vector<int> channelCounts() { return { 2 }; }
    static std::unique_ptr<FX> make()
    {
        auto pan = std::make_unique<RTPan>();
        pan->setParameter (0, 0.3f);
        return pan;
    }
    // Swings the pan between blocks, so its gain ramps run while processing.
    static void move (FX& pan, int) { pan.setParameter (0, -pan.getParameter (0) + 0.3f); }
    static constexpr double tailSeconds = 0.0;
    static constexpr double memorySeconds = tailSeconds;
};

struct PitchShifterStage : MonoOrStereo
{
    static std::unique_ptr<FX> make()
    {
        auto shifter = std::make_unique<MinorPitchShifter>();
        shifter->setParameter (0, 0.5f);
        return shifter;
    }
    static constexpr double tailSeconds = 0.1; // the read heads trail the input by a few tens of ms
    static constexpr double memorySeconds = tailSeconds;
};

struct MultibandStage : MonoOrStereo
{
    static std::unique_ptr<FX> make()
    {
        auto multiband = std::make_unique<MultibandCompressor>();
        multiband->setBands ({ 1000.0f });
        multiband->getCompressor (1).set (-30.0f, 0.25f, 0.0f, 0.1f, 2.0f);
        return multiband;
    }
    static constexpr double tailSeconds = 0.05;  // fourth-order crossover ringing
    static constexpr double memorySeconds = 1.0; // ten times the high band's 100 ms release
};

// Two bands split at 2 kHz with the compressors as they come.
struct PlainMultibandStage : MonoOrStereo
{
    static std::unique_ptr<FX> make()
    {
        auto multiband = std::make_unique<MultibandCompressor>();
        multiband->setBands ({ 2000.0f });
        return multiband;
    }
    static constexpr double tailSeconds = 0.05;
    static constexpr double memorySeconds = 2.0; // ample for the default compressors' release
};

template <size_t N>
std::unique_ptr<FX> makeDelay (const std::array<VocalTap, N>& taps)
{
    auto delay = std::make_unique<SuperTapDelay>();
    VocalTaps::addTo (*delay, taps);
    return delay;
}

struct DoublerStage : MonoOrStereo
{
    static std::unique_ptr<FX> make() { return makeDelay (VocalTaps::doubler); }
    static constexpr double tailSeconds = 0.3; // longest tap 23.7 ms plus the pitch heads' reach
    static constexpr double memorySeconds = tailSeconds;
};

struct EchoStage : MonoOrStereo
{
    static std::unique_ptr<FX> make() { return makeDelay (VocalTaps::echo); }
    static constexpr double tailSeconds = 1.0; // longest tap 0.875 s plus its low-pass ringing
    static constexpr double memorySeconds = tailSeconds;
};

// A Butterworth stage: `setUp` gives its settings, `moveSetting` the setter a
// host would move; it rings for `tailMilliseconds`.
template <typename Filter, void (*setUp) (Filter&), void (*moveSetting) (Filter&, int), int tailMilliseconds>
struct ButterworthStage : MonoOrStereo
{
    static std::unique_ptr<FX> make()
    {
        auto filter = std::make_unique<Filter>();
        setUp (*filter);
        return filter;
    }
    static void move (FX& stage, int step) { moveSetting (static_cast<Filter&> (stage), step); }
    static constexpr double tailSeconds = tailMilliseconds / 1000.0;
    static constexpr double memorySeconds = tailSeconds;
};

void setHighShelf (RTButterHighShelf_<false>& shelf) { shelf.set (2000.0f, 2.0f, 9.0f); }
void moveHighShelf (RTButterHighShelf_<false>& shelf, int step) { shelf.setFrequency (500.0f + 100.0f * (float) (step % 20)); } // designs at once

void setBandShelf (RTButterBandShelf_<true>& shelf) { shelf.set (1700.0f, 3.0f, 0.73529f, 3.0f); }
void moveBandShelf (RTButterBandShelf_<true>& shelf, int step) // glides on the audio thread
{
    shelf.setGain ((float) (step % 20));
    shelf.setFrequency (1000.0f + 50.0f * (float) (step % 20));
}

void setLowPass (RTButterLowPass_<false>& lowPass) { lowPass.setFrequency (1000.0f); }
void moveLowPass (RTButterLowPass_<false>& lowPass, int step) { lowPass.setOrder (4.0f + (float) (step % 3)); } // inside [3, 6]: no rebuild

using HighShelfStage = ButterworthStage<RTButterHighShelf_<false>, setHighShelf, moveHighShelf, 50>;
using GlidingBandShelfStage = ButterworthStage<RTButterBandShelf_<true>, setBandShelf, moveBandShelf, 100>;
using LowPassStage = ButterworthStage<RTButterLowPass_<false>, setLowPass, moveLowPass, 50>;

template <bool HighPass>
struct CrossoverSideStage : MonoOrStereo
{
    static std::unique_ptr<FX> make() { return std::make_unique<LinkwitzRiley4th> (HighPass, 1000.0f); }
    static constexpr double tailSeconds = 0.05;
    static constexpr double memorySeconds = tailSeconds;
};

struct ReverbStage : MonoOrStereo
{
    static std::unique_ptr<FX> make()
    {
        auto reverb = std::make_unique<RTSingleReverb<true>>();
        EXPECT_TRUE (reverb->loadResponse (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize));
        return reverb;
    }
    static constexpr double tailSeconds = 3.0; // the built-in room's length, with room to spare
    static constexpr double memorySeconds = tailSeconds;
};

// A loud, busy input: a 440 Hz sine at 0.8 plus seeded noise at 0.2, different on each channel.
juce::AudioBuffer<float> busySignal (int channels, int samples, unsigned seed)
{
    auto buffer = TestSignals::sineBuffer (channels, samples, 440.0, rate, 0.8f);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, buffer.getSample (ch, i) + noise (random));
    return buffer;
}

juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}

int seconds (double s) { return (int) std::ceil (s * rate); }

// A file name for a failing case: the claim, the stage's place in the type list and the channel count.
std::string dumpName (const char* claim, int channels)
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    auto suite = std::string (test->test_suite_name());
    std::replace (suite.begin(), suite.end(), '/', '_'); // "StageClaims/3"
    return std::string (claim) + "_" + suite + "_" + std::to_string (channels) + "ch";
}
} // namespace

template <typename Trait>
class StageClaims : public testing::Test
{
protected:
    StageClaims() { pool.allocateUnallocated (2, maxBlock); }

    // A stage of the trait's kind, prepared for `channels` at 48 kHz and blocks
    // of up to 512 samples; the fixture's pool lends it scratch buffers that size.
    std::unique_ptr<FX> prepared (int channels)
    {
        auto stage = Trait::make();
        stage->sampleRate = (float) rate;
        stage->prepare ({ rate, (juce::uint32) maxBlock, (juce::uint32) channels });
        return stage;
    }

    // Processes the buffer in place in blocks of `blockSize`.
    void runInPlace (FX& stage, juce::AudioBuffer<float>& buffer, int blockSize)
    {
        juce::dsp::AudioBlock<float> whole (buffer);
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            auto block = whole.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, buffer.getNumSamples() - start));
            stage.process (FXContext (block, &pool));
        }
    }

    // Processes `input` into `output` in blocks of `blockSize` through the non-replacing form.
    void runNonReplacing (FX& stage, juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int blockSize)
    {
        juce::dsp::AudioBlock<float> wholeIn (input), wholeOut (output);
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto length = (size_t) juce::jmin (blockSize, input.getNumSamples() - start);
            auto in = wholeIn.getSubBlock ((size_t) start, length);
            auto out = wholeOut.getSubBlock ((size_t) start, length);
            stage.process (FXContextNonReplacing (in, out));
        }
    }

    DryBufferPool pool;
};

using EveryStage = testing::Types<CompressorStage<RTCompressor::DetectorMode::PerSample>,
                                  CompressorStage<RTCompressor::DetectorMode::Rms>,
                                  CompressorStage<RTCompressor::DetectorMode::Peak>,
                                  CompressorStage<RTCompressor::DetectorMode::MeanAbs>,
                                  DeepCompressorStage<RTCompressor::DetectorMode::PerSample>,
                                  DeepCompressorStage<RTCompressor::DetectorMode::Rms>, GainStage, TruePeakLimiterStage, PanStage,
                                  PitchShifterStage, MultibandStage, PlainMultibandStage, DoublerStage, EchoStage,
                                  HighShelfStage, GlidingBandShelfStage, LowPassStage, CrossoverSideStage<false>,
                                  CrossoverSideStage<true>, ReverbStage>;
TYPED_TEST_SUITE (StageClaims, EveryStage);

// After a loud input stops, the output stays below -120 dBFS once the tail has passed.
TYPED_TEST (StageClaims, SilenceInGivesSilenceOutAfterTheTail)
{
    for (int channels : TypeParam::channelCounts())
    {
        SCOPED_TRACE (testing::Message() << channels << " channels");
        auto stage = this->prepared (channels);
        auto loud = busySignal (channels, seconds (0.25), 1);
        this->runInPlace (*stage, loud, 256);

        auto tail = silence (channels, seconds (TypeParam::tailSeconds));
        this->runInPlace (*stage, tail, 256);

        auto after = silence (channels, seconds (0.1));
        this->runInPlace (*stage, after, 256);
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_LT (after.getMagnitude (ch, 0, after.getNumSamples()), 1.0e-6f) << "channel " << ch; // -120 dBFS
        if (this->HasFailure())
        {
            FailureDump::writeWav (dumpName ("tail", channels), tail, rate);
            FailureDump::writeWav (dumpName ("afterTail", channels), after, rate);
        }
    }
}

// After a block holding a NaN, an infinity, or both infinities and a NaN, the
// output is finite again once the stage's memory has passed, and sounds as
// that of a stage that saw zeros in place of the bad samples.
TYPED_TEST (StageClaims, NanBlockIsRecoveredFrom)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Poison { const char* name; float first, second, third; };
    for (auto poison : { Poison { "NaN", nan, 0.0f, 0.0f }, Poison { "infinity", 0.0f, inf, 0.0f },
                         Poison { "NaN and both infinities", nan, inf, -inf } })
        for (int channels : TypeParam::channelCounts())
            for (int blockSize : { 64, 256 })
            {
                SCOPED_TRACE (testing::Message() << poison.name << ", " << channels << " channels, blocks of " << blockSize);
                auto poisoned = this->prepared (channels);
                auto clean = this->prepared (channels);

                auto before = busySignal (channels, seconds (0.1), 2);
                auto beforeCopy = before;
                this->runInPlace (*poisoned, before, blockSize);
                this->runInPlace (*clean, beforeCopy, blockSize);

                // The bad samples sit on the last channel, so mono blocks hold them too.
                auto bad = busySignal (channels, blockSize, 3);
                const auto last = channels - 1;
                bad.setSample (0, blockSize / 3, poison.first);
                bad.setSample (last, blockSize / 2, poison.second);
                bad.setSample (last, blockSize - 1, poison.third);
                this->runInPlace (*poisoned, bad, blockSize);
                auto mended = busySignal (channels, blockSize, 3);
                mended.setSample (0, blockSize / 3, 0.0f);
                mended.setSample (last, blockSize / 2, 0.0f);
                mended.setSample (last, blockSize - 1, 0.0f);
                this->runInPlace (*clean, mended, blockSize);

                const auto settled = seconds (TypeParam::memorySeconds);
                auto after = busySignal (channels, settled + seconds (0.1), 4);
                auto afterCopy = after;
                this->runInPlace (*poisoned, after, blockSize);
                this->runInPlace (*clean, afterCopy, blockSize);

                const auto recovered = [&] {
                    if (! Levels::allFinite (after, settled))
                        return testing::AssertionFailure() << "non-finite output after the stage's memory";
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = settled; i < after.getNumSamples(); ++i)
                            if (std::abs (after.getSample (ch, i) - afterCopy.getSample (ch, i)) > 1.0e-4f)
                                return testing::AssertionFailure() << "channel " << ch << " sample " << i << ": "
                                                                   << after.getSample (ch, i) << " where a clean stage gives "
                                                                   << afterCopy.getSample (ch, i);
                    return testing::AssertionSuccess();
                }();
                if (! recovered)
                {
                    FailureDump::writeWav (dumpName ("recovering", channels), after, rate);
                    FailureDump::writeWav (dumpName ("clean", channels), afterCopy, rate);
                }
                ASSERT_TRUE (recovered);
            }
}

// Two stages with the same history give the same output, one processing in
// place and one from an input block into a separate output block, which
// leaves the input alone.
TYPED_TEST (StageClaims, NonReplacingFormEqualsInPlace)
{
    for (int channels : TypeParam::channelCounts())
        for (int blockSize : { 1, 37, 64, 96, 256, maxBlock })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, blocks of " << blockSize);
            auto inPlace = this->prepared (channels);
            auto separate = this->prepared (channels);

            // One in-place block each first: stages borrow scratch space from the pool they have seen.
            auto warmUp = busySignal (channels, maxBlock, 5);
            auto warmUpCopy = warmUp;
            this->runInPlace (*inPlace, warmUp, maxBlock);
            this->runInPlace (*separate, warmUpCopy, maxBlock);

            auto input = busySignal (channels, seconds (0.05), 6);
            const auto original = input;
            auto inPlaceOutput = input;
            auto output = silence (channels, input.getNumSamples());
            this->runInPlace (*inPlace, inPlaceOutput, blockSize);
            this->runNonReplacing (*separate, input, output, blockSize);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    ASSERT_EQ (output.getSample (ch, i), inPlaceOutput.getSample (ch, i)) << "channel " << ch << " sample " << i;
                    ASSERT_EQ (input.getSample (ch, i), original.getSample (ch, i)) << "channel " << ch << " sample " << i;
                }

        }
}

// Once a first block has run, processing in place, non-replacing, bypassed and
// resetting allocate nothing, at any block size up to the prepared one, while
// the trait moves a setting between blocks.
TYPED_TEST (StageClaims, ProcessingAllocatesNothing)
{
    for (int channels : TypeParam::channelCounts())
    {
        SCOPED_TRACE (testing::Message() << channels << " channels");
        auto stage = this->prepared (channels);
        const auto fresh = busySignal (channels, maxBlock, 7);
        auto signal = fresh;
        auto output = silence (channels, maxBlock);
        this->runInPlace (*stage, signal, maxBlock);

        std::size_t allocations = 0;
        {
            ScopedAllocationCounter counter;
            int step = 0;
            for (int round = 0; round < 5; ++round)
            {
                for (int blockSize : { maxBlock, 1, 37, 256 })
                {
                    for (int ch = 0; ch < channels; ++ch)
                        juce::FloatVectorOperations::copy (signal.getWritePointer (ch), fresh.getReadPointer (ch), maxBlock);
                    TypeParam::move (*stage, step++);
                    this->runInPlace (*stage, signal, blockSize);
                    this->runNonReplacing (*stage, signal, output, blockSize);
                    juce::dsp::AudioBlock<float> block (signal);
                    stage->processBypassed (FXContext (block, &this->pool));
                }
                stage->reset();
            }
            allocations = counter.getCount();
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (Levels::allFinite (signal));
        EXPECT_TRUE (Levels::allFinite (output));
    }
}
