// MATCH through the built VST3 bundle, as a host drives it: switched on by a
// restored state, then the host moves every macro from one factory preset's
// values to another's and flips its bypass, while speech plays. Levels are
// measured with an independent meter (libebur128).
#include "HostFixture.h"
#include "PeakSignals.h"
#include "ReferenceLoudness.h"

#include <array>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480; // 10 ms

int samplesOf (double seconds) { return (int) std::lround (seconds * rate); }

// Power .. De-Ess of two factory presets: a mild one and the loudest.
constexpr std::array<float, 8> indieRock { 0.18f, 0.30f, 0.68f, 0.49f, 0.67f, 0.51f, 0.27f, 0.30f };
constexpr std::array<float, 8> fullPower { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

double loudness (const juce::AudioBuffer<float>& audio, int from, int to)
{
    ReferenceLoudness meter (2, rate);
    meter.add (audio, from, to - from);
    return meter.integrated();
}
} // namespace

TEST (HostLoudnessVST3, MatchHoldsTheLevelThroughPresetStepsAndBypass)
{
    auto plugin = loadVst3Bundle (rate, block);
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (rate, block);
    auto parameters = std::array<juce::AudioProcessorParameter*, 8> {};
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (64) == parameterNames[i])
                parameters[i] = parameter;
        ASSERT_NE (parameters[i], nullptr) << parameterNames[i];
        parameters[i]->setValueNotifyingHost (indieRock[i]);
    }
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto matched = EmbeddedState::withPluginDocument (state, [] (juce::XmlElement& root) { root.setAttribute ("LoudnessMatch", 1); });
    ASSERT_GT (matched.getSize(), 0u);
    plugin->setStateInformation (matched.getData(), (int) matched.getSize());

    // Speech peaking at -6 dBFS, the right channel a little quieter.
    const auto length = samplesOf (20.0);
    const auto speech = PeakSignals::speechLike (length, rate, 0.5);
    juce::AudioBuffer<float> input (2, length);
    for (int i = 0; i < length; ++i)
    {
        input.setSample (0, i, (float) speech[(size_t) i]);
        input.setSample (1, i, (float) (0.8 * speech[(size_t) i]));
    }

    const auto step = samplesOf (6.0), bypassOn = samplesOf (13.0), bypassOff = samplesOf (16.0);
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        if (start == step)
            for (size_t i = 0; i < parameters.size(); ++i)
                parameters[i]->setValueNotifyingHost (fullPower[i]);
        if (start == bypassOn || start == bypassOff)
            bypass->setValueNotifyingHost (start == bypassOn ? 1.0f : 0.0f);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, block);
        plugin->processBlock (view, midi);
    }

    // Matched before the step, and again 3 s after it.
    EXPECT_NEAR (loudness (output, samplesOf (3.0), step), loudness (input, samplesOf (3.0), step), 0.5);
    EXPECT_NEAR (loudness (output, step + samplesOf (3.0), bypassOn), loudness (input, step + samplesOf (3.0), bypassOn), 1.0);
    // BYPASS both ways: over the 400 ms on either side the output stays as
    // much louder than the input as it was (bypassed it is the input itself).
    const auto window = samplesOf (0.4);
    for (const auto at : { bypassOn, bypassOff })
    {
        SCOPED_TRACE (at / rate);
        const auto before = loudness (output, at - window, at) - loudness (input, at - window, at);
        const auto after = loudness (output, at, at + window) - loudness (input, at, at + window);
        EXPECT_NEAR (after, before, 1.0);
    }
}
