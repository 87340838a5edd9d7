#include "EmbeddedState.h"
#include "HostFixture.h"

#include <random>

class HostState : public HostedPlugin
{
protected:
    // Normalised values on a grid of 1/64: the plain values (0..1, and -20..+20 dB
    // in steps of 0.625 dB) and the way back are exact in single precision, so
    // an exact store must return them bit for bit. Gender is 0 or 1.
    static std::array<float, 11> randomValues (unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> step (0, 64);
        std::array<float, 11> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = i == genderParameter ? (float) (random() % 2) : (float) step (random) / 64.0f;
        return values;
    }

    static juce::MemoryBlock save (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    static void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        runBlock (plugin);
    }

    // Runs a 0.25 amplitude sine through the plug-in; true when every output
    // sample equals its input sample.
    static bool passesAudioUnchanged (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        bool unchanged = true;
        for (int block = 0; block < 8; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (0.03 * (block * 512 + i) + ch));
            const juce::AudioBuffer<float> input (buffer);
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    unchanged = unchanged && buffer.getSample (ch, i) == input.getSample (ch, i);
        }
        return unchanged;
    }
};

// Random settings (and the host's bypass, where the wrapper offers one)
// saved by one instance and restored into another come back bit for bit,
// and the plug-in's own document in both instances' states is the same.
TEST_P (HostState, RoundTripKeepsEveryValueExactly)
{
    for (const unsigned seed : { 1u, 2u, 3u, 4u, 5u })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        const auto values = randomValues (seed);
        const bool hostBypass = seed % 2 == 1;

        auto first = load();
        ASSERT_NE (first, nullptr);
        const auto parameters = parametersOf (*first);
        for (size_t i = 0; i < values.size(); ++i)
            parameters[i]->setValueNotifyingHost (values[i]);
        if (auto* bypass = first->getBypassParameter())
            bypass->setValueNotifyingHost (hostBypass ? 1.0f : 0.0f);
        runBlock (*first);
        const auto state = save (*first);

        auto second = load();
        ASSERT_NE (second, nullptr);
        restore (*second, state);
        const auto restored = parametersOf (*second);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (restored[i]->getValue(), values[i]) << parameterNames[i];
        if (auto* bypass = second->getBypassParameter())
        {
            EXPECT_EQ (bypass->getValue(), hostBypass ? 1.0f : 0.0f) << "the host's bypass";
        }

        const auto written = EmbeddedState::pluginDocument (state);
        const auto rewritten = EmbeddedState::pluginDocument (save (*second));
        ASSERT_NE (written, nullptr);
        ASSERT_NE (rewritten, nullptr);
        EXPECT_TRUE (written->isEquivalentTo (rewritten.get(), false)) << written->toString() << rewritten->toString();

        const auto* element = parameterElementOf (*written);
        ASSERT_NE (element, nullptr) << written->toString();
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ ((float) element->getDoubleAttribute (parameterNames[i]), plainValueOf (i, values[i])) << parameterNames[i];
    }
}

// The plug-in's own bypass switch (set by its editor, kept in its document as
// "Bypass") survives the wrapper: a state with it on makes a new instance
// pass audio through untouched, and that instance saves it on again.
TEST_P (HostState, BypassSwitchTravelsWithTheState)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    const auto state = save (*first);
    const auto document = EmbeddedState::pluginDocument (state);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("Bypass"), "0");
    EXPECT_FALSE (passesAudioUnchanged (*first)) << "the chain should colour the sound";

    const auto switchedOn = EmbeddedState::withPluginDocument (state, [] (juce::XmlElement& root) { root.setAttribute ("Bypass", 1); });
    ASSERT_GT (switchedOn.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    restore (*second, switchedOn);
    EXPECT_TRUE (passesAudioUnchanged (*second));

    const auto saved = save (*second);
    const auto savedDocument = EmbeddedState::pluginDocument (saved);
    ASSERT_NE (savedDocument, nullptr);
    EXPECT_EQ (savedDocument->getStringAttribute ("Bypass"), "1");

    auto third = load();
    ASSERT_NE (third, nullptr);
    restore (*third, saved);
    EXPECT_TRUE (passesAudioUnchanged (*third));
}

INSTANTIATE_TEST_SUITE_P (Formats, HostState, ::testing::ValuesIn (hostedFormats), formatName);
