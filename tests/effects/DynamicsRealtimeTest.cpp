/*
 * Runs a compressor, a pan, a two-band multiband compressor and a two-tap delay in series on
 * noise, while a second thread keeps changing their parameters at random. The main thread
 * processes 1500 blocks of 256 samples in place through every stage, each with the same block and
 * scratch pool. The control thread loops until the done flag is set. The test then joins it and
 * expects every sample of every block to have stayed finite.
 */
#include "effects/MultibandCompressor.h"
#include "effects/RTCompressor.h"
#include "effects/RTPan.h"
#include "effects/SuperTapDelay.h"
#include "processor/DryBufferPool.h"
#include "Levels.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

void prepareStage (FX& stage)
{
    stage.sampleRate = (float) rate;
    stage.prepare ({ rate, (juce::uint32) blockSize, 2 });
}

struct NoiseBlock
{
    // Members are built in declaration order: buffer exists before block views it, and random is
    // seeded before the constructor body calls refill.
    NoiseBlock() : buffer (2, blockSize), block (buffer)
    {
        pool.allocateUnallocated (2, blockSize);
        refill();
    }

    void refill() { TestSignals::fillNoise (buffer, random, 0.5f); }

    bool isFinite() const { return Levels::allFinite (buffer); }

    DryBufferPool pool;
    juce::AudioBuffer<float> buffer;
    juce::dsp::AudioBlock<float> block;
    std::mt19937 random { 7 };
};
} // namespace

TEST (DynamicsStagesConcurrency, SettersOnAnotherThreadWhileProcessing)
{
    RTCompressor compressor;
    RTPan pan;
    MultibandCompressor multiband;
    SuperTapDelay delay;
    multiband.setBands ({ 2000.0f });
    delay.setNumTaps (2);
    delay.addTap (std::make_unique<SingleTapDelay> (0.01f, 0.1f, 0.5f, 1200.0f, -0.3f));
    delay.addTap (std::make_unique<SingleTapDelay> (0.02f, 0.0f, 0.5f, -1.0f, 0.3f));
    FX* stages[] = { &compressor, &pan, &multiband, &delay };
    for (auto* stage : stages)
        prepareStage (*stage);

    std::atomic<bool> done { false };
    std::thread control ([&] {
        std::mt19937 random (3);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int round = 0; ! done.load(); ++round)
        {
            for (int index = 0; index < 7; ++index)
                compressor.setParameter (index, index == 1 ? 0.1f + 0.8f * unit (random) : -20.0f * unit (random));
            pan.setParameter (0, 2.0f * unit (random) - 1.0f);
            multiband.getLowPass (0).setParameter (0, 1000.0f + 2000.0f * unit (random));
            multiband.getCompressor (1).setParameter (0, -30.0f * unit (random));
            delay.setParameter (2, unit (random));            // tap 0 gain
            delay.setParameter (4, unit (random) - 0.5f);     // tap 0 pan
            delay.setParameter (6, 0.2f * unit (random));     // tap 1 pitch (not enabled: stored only)
            delay.setParameter (1, 0.5f * unit (random));     // tap 0 pitch
            delay.setParameter (8, 800.0f + 2000.0f * unit (random)); // tap 1 low-pass on
            if (round % 8 == 0)
                delay.setParameter (0, 0.005f + 0.01f * unit (random)); // tap 0 time: a new delay line
            if (round % 50 == 0)
                delay.setParameter (5, 0.05f + 0.2f * unit (random)); // tap 1 time: may outgrow the delay's memory
            std::this_thread::yield();
        }
    });

    NoiseBlock signal;
    bool allFinite = true;
    // 1500 blocks of 256 samples is 8 s of audio at 48 kHz.
    for (int block = 0; block < 1500; ++block)
    {
        signal.refill();
        for (auto* stage : stages)
            stage->process (FXContext (signal.block, &signal.pool));
        allFinite = allFinite && signal.isFinite();
    }
    // The flag is set and the thread joined before the stages go out of scope, because the lambda
    // holds references to them.
    done = true;
    control.join();
    EXPECT_TRUE (allFinite);
}
