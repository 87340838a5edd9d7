#include "Levels.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

// Host automation on one thread, audio on another and format changes on a
// third: nothing may reach a freed parameter or chain, and the output stays finite.
TEST (ProcessorConcurrency, AutomationAudioAndRebuildsRunTogether)
{
    ProcessorHarness h (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        auto buffer = makeStereoTone (256);
        juce::MidiBuffer midi;
        while (! stop)
        {
            h.processor.processBlock (buffer, midi);
            if (! Levels::allFinite (buffer))
                finite = false;
            buffer = makeStereoTone (256);
        }
    });

    std::thread automation ([&] {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        while (! stop)
            h.parameter ((int) (random() % 11)).setValue (unit (random));
    });

    std::thread state ([&] {
        while (! stop)
        {
            auto saved = h.saveState();
            h.loadState (saved);
            h.processor.setBypassSwitch (! h.processor.isBypassSwitchOn());
        }
    });

    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    for (int i = 0; i < 30; ++i)
        h.processor.prepareToPlay (rates[i % 3], i % 2 == 0 ? 256 : 512);

    stop = true;
    audio.join();
    automation.join();
    state.join();
    EXPECT_TRUE (finite);

    // Messages left behind by the host threads are delivered safely.
    h.processor.pollUiUpdates();
}

// The double-precision path converts through a buffer a rebuild resizes:
// while a preparation holds the chain, its blocks get the input gain only
// and never touch that buffer.
TEST (ProcessorConcurrency, DoublePrecisionBlocksDuringRebuilds)
{
    ProcessorHarness h (48000.0, 256);
    h.value<inputGainIndex>().setPlainValueAndNotify (-6.0f, true);
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<double> buffer (2, 200);
        juce::MidiBuffer midi;
        while (! stop)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 200; ++i)
                    buffer.setSample (ch, i, 0.25 * std::sin (0.05 * i));
            h.processor.processBlock (buffer, midi);
            if (! Levels::allFinite (buffer))
                finite = false;
        }
    });

    for (int i = 0; i < 30; ++i)
        h.processor.prepareToPlay (48000.0, i % 2 == 0 ? 512 : 128);

    stop = true;
    audio.join();
    EXPECT_TRUE (finite);
}
