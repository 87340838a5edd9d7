#pragma once

#include "AudioThreadWatch.h"
#include "EmbeddedState.h"
#include "MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// One plug-in format under test and how to find the built bundle.
struct HostedFormat
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    std::function<juce::String (juce::AudioPluginFormat&)> locate; // the identifier to load
    // JUCE's LV2 client declares a fixed set of audio ports (those of the
    // default stereo layout), so only the VST3 bundle can be switched to mono.
    bool offersMono;
    const char* binaryName; // the bundle's shared object
};

inline const std::array<HostedFormat, 2> hostedFormats { {
    { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); },
      [] (juce::AudioPluginFormat&) {
          // The bundle folder holds Contents/<architecture>/Ferolune.so.
          return juce::File (FEROLUNE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
      },
      true, "Ferolune.so" },
    { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); },
      [] (juce::AudioPluginFormat& format) {
          format.searchPathsForPlugins (juce::FileSearchPath (juce::File (FEROLUNE_LV2_FOLDER).getFullPathName()), true, false);
          return juce::String (FEROLUNE_LV2_URI);
      },
      false, "libFerolune.so" },
} };

// gtest prints the format by its name.
inline void PrintTo (const HostedFormat& format, std::ostream* out) { *out << format.name; }

// Test names end in the format's name.
inline std::string formatName (const ::testing::TestParamInfo<HostedFormat>& info) { return info.param.name; }

// The eleven host parameters in index order; Gender is the one switch.
inline const std::array<const char*, 11> parameterNames { "Power", "Focus", "Fat", "Doubler", "Reverb", "Delay",
                                                          "Clarity", "De-Ess", "Gender", "Input_Gain", "Output_Gain" };
constexpr size_t genderParameter = 8;

// The plain value the plug-in keeps for a normalised host value: 0..1 for
// the macros, 0 or 1 for Gender, -20..+20 dB for the two gains.
inline float plainValueOf (size_t index, float normalised)
{
    if (index == genderParameter)
        return normalised >= 0.5f ? 1.0f : 0.0f;
    if (juce::String (parameterNames[index]).endsWith ("_Gain"))
        return -20.0f + 40.0f * normalised;
    return normalised;
}

// What the plug-in itself holds: its own document in the state it saves now.
inline std::unique_ptr<juce::XmlElement> savedPluginDocument (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return EmbeddedState::pluginDocument (state);
}

// The element of the plug-in's own state document that holds the values.
inline const juce::XmlElement* parameterElementOf (const juce::XmlElement& document)
{
    for (auto* child : document.getChildIterator())
        if (child->hasAttribute (parameterNames[0]))
            return child;
    return nullptr;
}

// The built VST3 bundle loaded through JUCE's hosting, outside a format
// fixture; null (with a failure) when it cannot load.
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3Bundle (double rate, int block)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (FEROLUNE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName());
    if (found.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in the VST3 bundle";
        return nullptr;
    }
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// A test run against one format: loads the built bundle through JUCE's
// plug-in hosting, as a host application does. Runs on the message thread.
class HostedPlugin : public ::testing::TestWithParam<HostedFormat>
{
protected:
    using Instance = std::unique_ptr<juce::AudioPluginInstance>;

    // A new instance with every bus enabled, prepared for rate and block;
    // null (with a failure) when it cannot load.
    Instance load (double rate = 48000.0, int block = 512)
    {
        if (format == nullptr)
            format = GetParam().create();
        if (description == nullptr)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, GetParam().locate (*format));
            if (found.isEmpty())
            {
                ADD_FAILURE() << "no plug-in found in the " << GetParam().name << " bundle";
                return nullptr;
            }
            description.reset (found.removeAndReturn (0));
        }

        juce::String error;
        auto instance = format->createInstanceFromDescription (*description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance == nullptr)
            return nullptr;

        instance->enableAllBuses();
        instance->prepareToPlay (rate, block);
        return instance;
    }

    static juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64) == name)
                return parameter;
        return nullptr;
    }

    // The eleven parameters in index order (a failure for any that is missing).
    static std::array<juce::AudioProcessorParameter*, 11> parametersOf (juce::AudioPluginInstance& plugin)
    {
        std::array<juce::AudioProcessorParameter*, 11> result {};
        for (size_t i = 0; i < parameterNames.size(); ++i)
        {
            result[i] = byName (plugin, parameterNames[i]);
            EXPECT_NE (result[i], nullptr) << parameterNames[i];
        }
        return result;
    }

    // One silent block, as a host runs them: some wrappers (LV2) take
    // parameter changes and state with the next block.
    static void runBlock (juce::AudioPluginInstance& plugin, int samples = 256)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (1, plugin.getTotalNumOutputChannels()), samples);
        buffer.clear();
        juce::MidiBuffer midi;
        const juce::ScopedLock lock (plugin.getCallbackLock());
        plugin.processBlock (buffer, midi);
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::PluginDescription> description;
};

// Drives an instance from a thread of its own the way JUCE's audio player
// does: the instance's callback lock held around each block (hosts restore
// LV2 state under it). Blocks carry a 0.25 amplitude 440 Hz sine. While
// watching, each block callback is marked for AudioThreadWatch.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& plugin, int blockSize, double sampleRate)
        : worker ([this, &plugin, blockSize, sampleRate] { run (plugin, blockSize, sampleRate); })
    {
    }

    // Takes effect from the next block.
    void setWatched (bool shouldWatch) noexcept { watching = shouldWatch; }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }

    long blocks() const noexcept { return processed.load(); }
    bool outputWasFinite() const noexcept { return finite.load(); }

private:
    void run (juce::AudioPluginInstance& plugin, int blockSize, double sampleRate)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        const auto step = juce::MathConstants<double>::twoPi * 440.0 / sampleRate;
        double phase = 0.0;

        while (running.load())
        {
            for (int i = 0; i < blockSize; ++i, phase += step)
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (phase));

            {
                const juce::ScopedLock lock (plugin.getCallbackLock());
                if (watching.load())
                {
                    AudioThreadWatch::ScopedAudioCallback callback;
                    plugin.processBlock (buffer, midi);
                }
                else
                {
                    plugin.processBlock (buffer, midi);
                }
            }

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
            midi.clear();
            ++processed;
        }
    }

    std::atomic<bool> running { true };
    std::atomic<bool> watching { false };
    std::atomic<bool> finite { true };
    std::atomic<long> processed { 0 };
    std::thread worker;
};

// Lets the message loop run until the audio thread has done `count` more blocks.
inline bool waitForBlocks (const AudioThread& audio, long count, int timeoutMs = 5000)
{
    const auto target = audio.blocks() + count;
    return runMessageLoopUntil ([&] { return audio.blocks() >= target; }, timeoutMs);
}

// The plug-in's window put on the screen as a host puts it, at `scale` (set
// before it shows, as an LV2 host passing ui:scaleFactor does); null when the
// plug-in has none.
inline std::unique_ptr<juce::AudioProcessorEditor> showEditor (juce::AudioPluginInstance& plugin, float scale = 1.0f)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return editor;
    if (scale != 1.0f)
        editor->setScaleFactor (scale);
    editor->setVisible (true);
    editor->addToDesktop (0);
    return editor;
}

// Closes a window the way a host may safely do it: JUCE's host-side
// XEmbedComponent answers a ConfigureNotify of the embedded window with a
// MessageManager::callAsync that holds its raw `this`, so every such message
// must run before the window is deleted.
inline void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
    editor.reset();
    pumpMessages (5);
}
