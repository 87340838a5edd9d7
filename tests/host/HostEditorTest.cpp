#include "HostFixture.h"
#include "VirtualDisplay.h"

#include <chrono>
#include <random>

class HostEditor : public HostedPlugin
{
};

// The host opens and closes the plug-in's window twenty times on the message
// thread while the audio thread processes and a third thread automates every
// parameter: each window comes up at the plug-in's 900 x 540, audio keeps
// flowing and stays finite, and nothing crashes.
TEST_P (HostEditor, OpensAndClosesWhileProcessingAndAutomating)
{
    if (! VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no X display (install Xvfb)";

    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    const auto parameters = parametersOf (*plugin);

    AudioThread audio (*plugin, 256, 48000.0);
    std::atomic<bool> automating { true };
    std::thread automation ([&] {
        std::mt19937 random (3);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        while (automating.load())
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (unit (random));
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    constexpr int rounds = 20;
    const auto blocksBefore = audio.blocks();
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        editor->addToDesktop (0);

        EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 900 && editor->getHeight() == 540; }, 3000))
            << editor->getWidth() << " x " << editor->getHeight();
        // Now and then long enough for the plug-in's timers and meters.
        pumpMessages (round % 5 == 0 ? 150 : 15);

        // JUCE's host-side XEmbedComponent answers a ConfigureNotify of the
        // embedded window with a MessageManager::callAsync that holds its raw
        // `this`; every such message must run before the window is deleted.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        editor.reset();
        pumpMessages (5);
    }

    automating = false;
    automation.join();
    EXPECT_TRUE (waitForBlocks (audio, 2));
    audio.stop();
    EXPECT_TRUE (audio.outputWasFinite());
    // A 256-sample block is 5.3 ms; the windows took far longer than 20 of them.
    EXPECT_GT (audio.blocks() - blocksBefore, rounds);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostEditor, ::testing::ValuesIn (hostedFormats), formatName);
