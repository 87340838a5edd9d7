#include "HostFixture.h"

#include <chrono>

class HostAutomation : public HostedPlugin
{
};

// A host thread sweeps every parameter over its whole range, up and down and
// at different speeds, while the audio thread processes: the output stays
// finite, and the values set last are the ones the plug-in keeps.
TEST_P (HostAutomation, SweepingEveryParameterWhileProcessingStaysFinite)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    const auto parameters = parametersOf (*plugin);
    auto* hostBypass = plugin->getBypassParameter();

    // Last values on a grid of 1/64, exact through any store; none a default.
    std::array<float, 11> last {};
    for (size_t i = 0; i < last.size(); ++i)
        last[i] = i == genderParameter ? 1.0f : (float) (5 * i + 3) / 64.0f;

    std::atomic<bool> swept { false };
    {
        AudioThread audio (*plugin, 256, 48000.0);
        std::thread automation ([&] {
            constexpr int steps = 400;
            for (int step = 0; step <= steps; ++step)
            {
                for (size_t i = 0; i < parameters.size(); ++i)
                {
                    // Each parameter runs a triangle of its own speed across 0..1.
                    const auto phase = std::fmod ((double) step * (double) (i + 1) / steps, 2.0);
                    const auto value = (float) (phase <= 1.0 ? phase : 2.0 - phase);
                    if (step % 2 == 0)
                        parameters[i]->setValue (value);
                    else
                        parameters[i]->setValueNotifyingHost (value);
                }
                if (hostBypass != nullptr && step % 50 == 0)
                    hostBypass->setValue (step % 100 == 0 ? 1.0f : 0.0f);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
            if (hostBypass != nullptr)
                hostBypass->setValue (0.0f);
            for (size_t i = 0; i < parameters.size(); ++i)
                parameters[i]->setValueNotifyingHost (last[i]);
            swept = true;
        });

        EXPECT_TRUE (runMessageLoopUntil ([&] { return swept.load(); }, 20000));
        automation.join();
        EXPECT_TRUE (waitForBlocks (audio, 4));
        audio.stop();
        EXPECT_TRUE (audio.outputWasFinite());
    }

    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getValue(), last[i]) << parameterNames[i];

    // What the plug-in itself holds: its own document in the saved state.
    const auto document = savedPluginDocument (*plugin);
    ASSERT_NE (document, nullptr);
    const auto* values = parameterElementOf (*document);
    ASSERT_NE (values, nullptr);
    for (size_t i = 0; i < last.size(); ++i)
        EXPECT_EQ ((float) values->getDoubleAttribute (parameterNames[i]), plainValueOf (i, last[i])) << parameterNames[i];
}

INSTANTIATE_TEST_SUITE_P (Formats, HostAutomation, ::testing::ValuesIn (hostedFormats), formatName);
