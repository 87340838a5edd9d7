#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Loads plug-ins through JUCE's hosting, as a host application does: the
// built Ferolune bundles and installed LV2 plug-ins of other products. Every
// instance comes prepared, stereo in and out, at the given rate and block.
// Runs on the message thread.
namespace HostedPlugins
{
enum class FeroluneFormat
{
    lv2,
    vst3
};

// A value for one control of a hosted plug-in: for LV2 plug-ins the port's
// symbol, for Ferolune the parameter's name; the value as the plug-in's
// text for it (a number, or the label of an enumerated port).
struct Setting
{
    const char* control;
    const char* text;
};

using Instance = std::unique_ptr<juce::AudioPluginInstance>;

// Owns the plug-in formats, which must outlive every instance they load.
class PluginHost
{
public:
    // The LV2 host's world holds the system's LV2 folders (the format finds
    // them itself) and the build's own LV2 bundle.
    PluginHost();

    // Null with `error` set when the bundle is missing or will not load, or
    // when the LV2 host picked up another bundle of the same URI (an
    // installed copy).
    Instance loadFerolune (FeroluneFormat format, double rate, int block, juce::String& error);

    // An LV2 plug-in found in the system's LV2 folders, by URI.
    Instance loadLv2 (const juce::String& uri, double rate, int block, juce::String& error);

private:
    juce::LV2PluginFormat lv2;
    juce::VST3PluginFormat vst3;
};

// Sets each control and reads it back; false with `error` naming the first
// control that is missing or does not hold its value. LV2 plug-ins take the
// values with their next block.
bool apply (juce::AudioPluginInstance& plugin, const std::vector<Setting>& settings, juce::String& error);

// Sets one control by name to a normalised value (0..1) and reads it back.
bool setNormalised (juce::AudioPluginInstance& plugin, const char* control, float value, juce::String& error);

// Switches Ferolune's output ceiling on at `dBTP` through its host state,
// the way a session restores it; false when the state holds no document.
bool setOutputCeiling (juce::AudioPluginInstance& ferolune, const char* dBTP);

// The ceiling Ferolune keeps in the state it saves now, "" when off.
juce::String savedOutputCeiling (juce::AudioPluginInstance& ferolune);
} // namespace HostedPlugins
