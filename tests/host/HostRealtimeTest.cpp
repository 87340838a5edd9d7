#include "EmbeddedState.h"
#include "HostFixture.h"
#include "StackReport.h"

#include <chrono>
#include <iostream>
#include <random>
#include <vector>

class HostRealtime : public HostedPlugin
{
protected:
    // States a user would load: random settings, and one with the plug-in's
    // own bypass switch on; each saved by the instance itself.
    static std::vector<juce::MemoryBlock> makePresets (juce::AudioPluginInstance& plugin)
    {
        const auto parameters = parametersOf (plugin);
        std::vector<juce::MemoryBlock> presets;
        std::mt19937 random (11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int preset = 0; preset < 4; ++preset)
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (unit (random));
            runBlock (plugin);
            plugin.getStateInformation (presets.emplace_back());
        }
        presets.push_back (EmbeddedState::withPluginDocument (presets.front(), [] (juce::XmlElement& root) { root.setAttribute ("Bypass", 1); }));
        // The output ceiling on, and on while bypassed: its limiter and delay run on the audio thread.
        presets.push_back (EmbeddedState::withPluginDocument (presets[1], [] (juce::XmlElement& root) { root.setAttribute ("OutputCeiling", "-3.0"); }));
        presets.push_back (EmbeddedState::withPluginDocument (presets[2], [] (juce::XmlElement& root) {
            root.setAttribute ("OutputCeiling", "-1.0");
            root.setAttribute ("Bypass", 1);
        }));
        // MATCH and RIDE on: both gain stages run on the audio thread.
        presets.push_back (EmbeddedState::withPluginDocument (presets[3], [] (juce::XmlElement& root) {
            root.setAttribute ("LoudnessMatch", 1);
            root.setAttribute ("RideTarget", "-20.0");
        }));
        return presets;
    }

    // A session on a playing track: a host thread automates every parameter
    // while the message thread loads presets, asks for the program, saves
    // the state and flips the host's bypass.
    static void runSession (juce::AudioPluginInstance& plugin, const std::vector<juce::MemoryBlock>& presets, int rounds)
    {
        const auto parameters = parametersOf (plugin);
        std::atomic<bool> automating { true };
        std::thread automation ([&] {
            std::mt19937 random (5);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            while (automating.load())
            {
                for (auto* parameter : parameters)
                    parameter->setValue (unit (random));
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

        auto* hostBypass = plugin.getBypassParameter();
        for (int round = 0; round < rounds; ++round)
        {
            const auto& preset = presets[(size_t) round % presets.size()];
            plugin.setStateInformation (preset.getData(), (int) preset.getSize());
            if (plugin.getNumPrograms() > 0)
                plugin.setCurrentProgram (round % plugin.getNumPrograms());
            juce::MemoryBlock saved;
            plugin.getStateInformation (saved);
            if (hostBypass != nullptr)
                hostBypass->setValueNotifyingHost (round % 4 == 3 ? 1.0f : 0.0f);
            pumpMessages (20);
        }

        automating = false;
        automation.join();
    }
};

// Everything the audio thread does inside the block callback through a
// whole session is recorded. Calls that come through the plug-in's own code
// fail the test; those of the format wrapper or the host are listed, with
// their stacks, for the record.
TEST_P (HostRealtime, PluginNeitherAllocatesNorLocksOnTheAudioThread)
{
    if (! AudioThreadWatch::isActive())
        GTEST_SKIP() << "the sanitizer runtime owns malloc and the lock functions";
    if (! StackReport::canResolveSources())
        GTEST_SKIP() << "addr2line (binutils) is needed to tell the plug-in's code from the wrapper's";

    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto presets = makePresets (*plugin);
    ASSERT_GT (presets.back().getSize(), 0u);

    AudioThread audio (*plugin, 512, 48000.0);
    // Warm-up: every path of the session once, unwatched.
    runSession (*plugin, presets, 10);

    AudioThreadWatch::reset();
    audio.setWatched (true);
    const auto blocksBefore = audio.blocks();
    runSession (*plugin, presets, 40);
    audio.setWatched (false);
    EXPECT_TRUE (waitForBlocks (audio, 2));
    audio.stop();
    EXPECT_TRUE (audio.outputWasFinite());
    EXPECT_GT (audio.blocks() - blocksBefore, 50) << "the session should have run through many blocks";

    const auto reports = StackReport::resolve (AudioThreadWatch::hits(), GetParam().binaryName);
    std::string pluginCalls;
    for (const auto& report : reports)
    {
        if (report.origin == StackReport::Origin::plugin)
            pluginCalls += report.describe();
        else
            std::cout << "[ audio thread, " << GetParam().name << " ] " << report.describe();
    }
    EXPECT_TRUE (pluginCalls.empty()) << pluginCalls;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostRealtime, ::testing::ValuesIn (hostedFormats), formatName);
