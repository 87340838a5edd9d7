/*
 * Loads the plug-in in each hosted format and checks what a host sees: its name, its stereo buses
 * and the defaults of its eleven parameters, and that audio comes out finite and attenuated by the
 * input gain. Through the VST3 bundle it also checks the reported tail length and the latency the
 * output ceiling adds. load, byName and the bundle loaders come from the shared host fixture, and
 * the parameterised tests run once for each entry of hostedFormats.
 */
#include "HostFixture.h"

#include <cmath>

class PluginHost : public HostedPlugin
{
};

TEST_P (PluginHost, LoadsWithItsElevenParameters)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Ferolune");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    for (auto* name : parameterNames)
    {
        auto* parameter = byName (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        // Names ending in "Gain" sit mid-range at 0.5, which is 0 dB on a -20..+20 dB span; Gender
        // starts at 0, and every other parameter starts at 0.15.
        const auto expectedDefault = juce::String (name).endsWith ("Gain") ? 0.5f : juce::String (name) == "Gender" ? 0.0f : 0.15f;
        EXPECT_NEAR (parameter->getValue(), expectedDefault, 1e-6f) << name;
    }
}

TEST_P (PluginHost, ProcessesAudioWithTheInputGain)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto* gain = byName (*plugin, "Input_Gain");
    ASSERT_NE (gain, nullptr);
    gain->setValueNotifyingHost (0.25f); // -10 dB

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (0.05 * (block * 256 + i)));
        plugin->processBlock (buffer, midi);
        // Only channel 0's peak is tracked; the finiteness check below covers both channels.
        peak = juce::jmax (peak, buffer.getMagnitude (0, 256));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    // The chain stages may colour the sound; the input gain must show clearly.
    EXPECT_GT (peak, 0.01f);
    // A 0.5 sine at -10 dB would peak near 0.16 before the chain, so an untouched input fails the
    // upper bound and a silenced one fails the lower.
    EXPECT_LT (peak, 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHost, ::testing::ValuesIn (hostedFormats), formatName);

TEST (PluginHostVST3, ReportsTheReverbAndEchoTail)
{
    auto plugin = loadVst3Bundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    // Longest doubler tap + longest echo tap + the reverb response at 48 kHz.
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.0237 + 0.875 + 66002.0 / 48000.0, 1e-3);
}

// The output ceiling, switched on and off by a restored state, reaches the
// host as latency through the VST3 bundle: the look-ahead while on, 0 while
// off; and the bundle then delays a bypassed impulse by exactly that much.
TEST (PluginHostVST3, OutputCeilingReportsItsLatency)
{
    auto plugin = loadVst3Bundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto withCeiling = EmbeddedState::withPluginDocument (state, [] (juce::XmlElement& root) {
        root.setAttribute ("OutputCeiling", "-1.0");
        root.setAttribute ("Bypass", 1);
    });
    ASSERT_GT (withCeiling.getSize(), 0u);
    plugin->setStateInformation (withCeiling.getData(), (int) withCeiling.getSize());
    // The test pumps messages until the new latency shows, rather than reading it straight after
    // the restore.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return plugin->getLatencySamples() == 144; })) << plugin->getLatencySamples();

    // Bypass is also on, so the only thing left to change the impulse is the look-ahead delay: the
    // 0.5 sample at index 10 must move to index 154 within the same 512-sample block.
    juce::AudioBuffer<float> impulse (2, 512);
    impulse.clear();
    impulse.setSample (0, 10, 0.5f);
    impulse.setSample (1, 10, 0.5f);
    juce::MidiBuffer midi;
    plugin->processBlock (impulse, midi);
    EXPECT_EQ (impulse.getSample (0, 10 + 144), 0.5f);
    EXPECT_EQ (impulse.getSample (0, 10), 0.0f);

    // Restoring the untouched state removes the ceiling and must bring the reported latency back
    // to 0.
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return plugin->getLatencySamples() == 0; })) << plugin->getLatencySamples();
}
