#include "EditorFixture.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

class EditorConcurrency : public EditorWindow
{
};

// The editor opens and closes over and over on the message thread while a
// host thread automates every parameter (and the bypass switch) and the
// audio thread processes: no UI update may reach a control that is gone,
// and nothing races.
TEST_F (EditorConcurrency, OpenCloseWhileAutomatingAndProcessing)
{
    constexpr int rounds = 200;
    std::atomic<bool> running { true };
    // Set before the other threads start: the environment is not thread-safe.
    const auto environment = environmentFor ("en_US");

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, 0.2f * random.nextFloat() - 0.1f);
            host.processor.processBlock (block, midi);
        }
    });

    std::thread automation ([&] {
        std::minstd_rand random (7);
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        for (int pass = 0; running.load(); ++pass)
        {
            for (int i = 0; i < 11; ++i)
                host.parameter (i).setValue (normalised (random));
            host.processor.setBypassSwitch (pass % 7 == 0);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int round = 0; round < rounds; ++round)
    {
        openAsHost();
        // Now and then long enough for the editor's and the meters' timers.
        pumpMessages (round % 10 == 0 ? 40 : 1);
        editor.reset();
        pumpMessages (1);
    }

    running = false;
    audio.join();
    automation.join();
    SUCCEED();
}
