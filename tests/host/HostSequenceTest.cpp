// Host sequences through the built bundles: non-finite parameter values,
// empty flush blocks, and re-preparations around an offline bounce.
#include "HostFixture.h"

#include <cmath>
#include <limits>

namespace
{
// Runs `blocks` blocks of a 220 Hz tone (0.2 amplitude) through the plug-in and
// returns the left channel of every block, in order.
std::vector<float> renderTone (juce::AudioPluginInstance& plugin, int blocks, int blockSize, long& position)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, ++position)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, position < 9600 ? 0.2f * (float) std::sin (0.0288 * (double) position) : 0.0f);
        plugin.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}

double differenceDb (const std::vector<float>& a, const std::vector<float>& b)
{
    double difference = 0.0, reference = 1e-30;
    for (size_t i = 0; i < a.size(); ++i)
    {
        difference += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
        reference += (double) b[i] * b[i];
    }
    return 10.0 * std::log10 (difference / reference + 1e-30);
}
} // namespace

class HostSequence : public HostedPlugin
{
};

// NaN from the host changes nothing: the plug-in sounds and saves exactly as
// a twin that never got it.
TEST_P (HostSequence, NonFiniteParameterValuesAreIgnored)
{
    auto plugin = load (48000.0, 256), twin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (twin, nullptr);
    auto parameters = parametersOf (*plugin), twinParameters = parametersOf (*twin);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        parameters[i]->setValue (0.75f);
        twinParameters[i]->setValue (0.75f);
    }
    runBlock (*plugin);
    runBlock (*twin);
    // Only NaN: JUCE's wrappers clamp an infinity to the end of the range
    // before the plug-in sees it, which is a legitimate value.
    for (auto* parameter : parameters)
    {
        parameter->setValue (std::numeric_limits<float>::quiet_NaN());
        runBlock (*plugin);
    }
    for (size_t i = 0; i < parameters.size(); ++i)
        runBlock (*twin);

    long position = 0, twinPosition = 0;
    const auto out = renderTone (*plugin, 40, 256, position), twinOut = renderTone (*twin, 40, 256, twinPosition);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;
    EXPECT_LT (differenceDb (out, twinOut), -100.0);

    juce::MemoryBlock state, twinState;
    plugin->getStateInformation (state);
    twin->getStateInformation (twinState);
    EXPECT_EQ (state, twinState);
}

// A 0-sample call (how VST3 hosts flush parameter changes) leaves the echo
// and reverb tails ringing as in a twin that never got it.
TEST_P (HostSequence, EmptyBlocksKeepTheTails)
{
    auto plugin = load (48000.0, 256), twin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (twin, nullptr);
    for (auto* p : { plugin.get(), twin.get() })
    {
        auto parameters = parametersOf (*p);
        parameters[4]->setValue (1.0f); // Reverb
        parameters[5]->setValue (1.0f); // Delay
    }

    long position = 0, twinPosition = 0;
    renderTone (*plugin, 50, 256, position);
    renderTone (*twin, 50, 256, twinPosition);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    plugin->processBlock (empty, midi);

    const auto tail = renderTone (*plugin, 200, 256, position), twinTail = renderTone (*twin, 200, 256, twinPosition);
    EXPECT_LT (differenceDb (tail, twinTail), -80.0);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostSequence, ::testing::ValuesIn (hostedFormats), formatName);

// Hosts prepare again around an offline bounce. Values the host sets after
// that stay set: the plug-in sends no stale values back one block later.
TEST (HostSequenceVST3, ValuesSetAfterARepreparationStaySet)
{
    auto plugin = loadVst3Bundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    auto* reverb = plugin->getParameters()[4];
    auto* gain = plugin->getParameters()[10];
    reverb->setValue (0.2f);
    gain->setValue (0.3f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    plugin->processBlock (buffer, midi);

    // Hosts prepare for a bounce on a thread of their own; JUCE's VST3 client
    // sends what it hears off the message thread with the next process call.
    // JUCE's hosting of a VST3 asks the message thread for parts of the
    // preparation, so this thread keeps its message loop running meanwhile.
    std::atomic<bool> prepared { false };
    std::thread bounce ([&] {
        plugin->releaseResources();
        plugin->prepareToPlay (48000.0, 8192);
        plugin->releaseResources();
        plugin->prepareToPlay (48000.0, 512);
        prepared = true;
    });
    const auto finished = runMessageLoopUntil ([&] { return prepared.load(); }, 20000);
    bounce.join();
    ASSERT_TRUE (finished);

    reverb->setValue (0.8f);
    gain->setValue (0.9f);
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
        runMessageLoopUntil ([] { return false; }, 50); // deliver whatever the plug-in sent back (60 Hz timer)
    }
    EXPECT_FLOAT_EQ (reverb->getValue(), 0.8f);
    EXPECT_FLOAT_EQ (gain->getValue(), 0.9f);

    // JUCE's host passes what the plug-in sends back to the plug-in's edit
    // controller, which sets the plug-in's own values: those are what count.
    const auto document = savedPluginDocument (*plugin);
    ASSERT_NE (document, nullptr);
    const auto* values = parameterElementOf (*document);
    ASSERT_NE (values, nullptr);
    EXPECT_FLOAT_EQ ((float) values->getDoubleAttribute ("Reverb"), 0.8f);
    EXPECT_FLOAT_EQ ((float) values->getDoubleAttribute ("Output_Gain"), 16.0f);
}
