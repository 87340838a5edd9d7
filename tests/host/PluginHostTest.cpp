#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Format
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    std::function<juce::String (juce::AudioPluginFormat&)> locate; // returns the identifier to load
};

const Format formats[] = {
    { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); },
      [] (juce::AudioPluginFormat&) {
          // The bundle folder holds Contents/<architecture>/Ferolune.so.
          return juce::File (FEROLUNE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
      } },
    { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); },
      [] (juce::AudioPluginFormat& format) {
          format.searchPathsForPlugins (juce::FileSearchPath (juce::File (FEROLUNE_LV2_FOLDER).getFullPathName()), true, false);
          return juce::String (FEROLUNE_LV2_URI);
      } },
};

class PluginHost : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        if (format == nullptr)
            format = GetParam().create();
        const auto identifier = GetParam().locate (*format);

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, identifier);
        if (found.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = format->createInstanceFromDescription (*found[0], rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->prepareToPlay (rate, block);
        }
        return instance;
    }

    static juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (64) == name)
                return parameter;
        return nullptr;
    }

    // Hosts hand parameter changes and state to some wrappers (LV2) with the
    // next block; run one, as a host would.
    static void runBlock (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
};
} // namespace

TEST_P (PluginHost, LoadsWithItsElevenParameters)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Ferolune");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    const char* names[] = { "Power", "Focus", "Fat", "Doubler", "Reverb", "Delay", "Clarity", "De-Ess", "Gender", "Input_Gain", "Output_Gain" };
    for (auto* name : names)
    {
        auto* parameter = byName (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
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
        peak = juce::jmax (peak, buffer.getMagnitude (0, 256));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    // The chain stages may colour the sound; the input gain must show clearly.
    EXPECT_GT (peak, 0.01f);
    EXPECT_LT (peak, 0.5f);
}

TEST_P (PluginHost, StateRoundTripsThroughTheWrapper)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    const std::pair<const char*, float> settings[] = { { "Power", 0.74f }, { "Gender", 1.0f }, { "Input_Gain", 0.35f }, { "De-Ess", 0.0f } };
    for (auto [name, value] : settings)
        byName (*first, name)->setValueNotifyingHost (value);
    runBlock (*first);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    runBlock (*second);
    for (auto [name, value] : settings)
        EXPECT_NEAR (byName (*second, name)->getValue(), value, 1e-6f) << name;
    EXPECT_NEAR (byName (*second, "Fat")->getValue(), 0.15f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHost, ::testing::ValuesIn (formats),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (PluginHostVST3, ReportsTheReverbAndEchoTail)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (FEROLUNE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName());
    ASSERT_FALSE (found.isEmpty());
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);
    // Longest doubler tap + longest echo tap + the reverb response at 48 kHz.
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.0237 + 0.875 + 66002.0 / 48000.0, 1e-3);
}
