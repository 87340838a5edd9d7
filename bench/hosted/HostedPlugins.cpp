/*
 * Loads plug-ins through JUCE's LV2 and VST3 formats and sets their controls for the benchmark.
 * Every load goes through createPrepared, which takes the first description found for an
 * identifier, enables all buses, rejects anything other than two channels in and two out, and
 * prepares the instance at the given rate and block. Loading the build's own LV2 bundle also
 * checks, through /proc/self/maps, that the bundle's binary is the one mapped. Controls are looked
 * up by LV2 port symbol or by name, then set and read back; the output ceiling is instead written
 * and read through the plug-in's saved state.
 */
#include "HostedPlugins.h"

#include "EmbeddedState.h"

#include <cmath>
#include <fstream>
#include <string>

namespace HostedPlugins
{
namespace
{
// Returns null with error set when no description is found, when creation fails (error is left as
// the format wrote it), or when the channel counts are not 2 and 2. Only the first of several
// descriptions is used.
Instance createPrepared (juce::AudioPluginFormat& format, const juce::String& identifier, double rate, int block,
                         juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
    {
        error = "no plug-in found at " + identifier;
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    if (instance == nullptr)
        return nullptr;

    // Buses are enabled before counting so that disabled buses do not lower the channel counts.
    // prepareToPlay runs only after the layout has been accepted.
    instance->enableAllBuses();
    if (instance->getTotalNumInputChannels() != 2 || instance->getTotalNumOutputChannels() != 2)
    {
        error = identifier + " is not stereo in and out";
        return nullptr;
    }
    instance->prepareToPlay (rate, block);
    return instance;
}

// Whether the process has the shared object at `path` mapped: the LV2 host
// goes by URI, so a copy installed in ~/.lv2 could stand in for the build's.
bool isMapped (const juce::File& path)
{
    std::ifstream maps ("/proc/self/maps");
    const auto wanted = path.getFullPathName().toStdString();
    // Each maps line ends with the mapped file's path, so a suffix match is enough. Where
    // /proc/self/maps cannot be opened, the loop reads nothing and the result is false.
    for (std::string line; std::getline (maps, line);)
        if (line.size() >= wanted.size() && line.compare (line.size() - wanted.size(), wanted.size(), wanted) == 0)
            return true;
    return false;
}

juce::AudioProcessorParameter* find (juce::AudioPluginInstance& plugin, const juce::String& control)
{
    // The first parameter whose symbol ID or name matches wins; the symbol is tried first on each
    // parameter.
    for (auto* parameter : plugin.getParameters())
    {
        // JUCE's LV2 host names a port's parameter "sym:<symbol>".
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == "sym:" + control)
                return parameter;
        if (parameter->getName (64) == control)
            return parameter;
    }
    return nullptr;
}

// Whether the parameter shows `text`: the same label, or the same number
// within float rounding (a switch shows "On" for 1 and "Off" for 0).
bool holds (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const auto shown = parameter.getText (parameter.getValue(), 64);
    if (shown == text)
        return true;
    // A label that is not a plain number, such as an enumerated port's label, passes only through
    // the exact match above.
    if (! text.containsOnly ("-+.0123456789eE"))
        return false;
    const auto wanted = text.getDoubleValue();
    if (parameter.isBoolean())
        return shown == (wanted >= 0.5 ? "On" : "Off");
    // Relative tolerance with a floor of 1: for "2.5" the shown number may differ by 2.5e-4, and
    // for "0.3" by 1e-4.
    return std::abs (shown.getDoubleValue() - wanted) <= 1e-4 * juce::jmax (1.0, std::abs (wanted));
}
} // namespace

PluginHost::PluginHost()
{
    const auto folder = juce::File (FEROLUNE_LV2_BUNDLE_DIR).getParentDirectory();
    // Scans the folder that contains the build's bundle recursively, so the LV2 world also sees
    // the build's own bundle.
    lv2.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), true, false);
}

Instance PluginHost::loadFerolune (FeroluneFormat format, double rate, int block, juce::String& error)
{
    if (format == FeroluneFormat::vst3)
    {
        // The bundle folder holds Contents/<architecture>/Ferolune.so.
        const auto bundle = juce::File (FEROLUNE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
        // The VST3 format is given the bundle folder two levels above the binary's folder, not the
        // binary itself.
        return createPrepared (vst3, bundle.getFullPathName(), rate, block, error);
    }

    auto instance = createPrepared (lv2, FEROLUNE_LV2_URI, rate, block, error);
    const auto binary = juce::File (FEROLUNE_LV2_BUNDLE_DIR).getChildFile ("libFerolune.so");
    // The mapping check runs only on a successful load, because the LV2 host resolves the bundle
    // by URI.
    if (instance != nullptr && ! isMapped (binary))
    {
        error = "the LV2 host loaded another bundle of " FEROLUNE_LV2_URI " than " + binary.getFullPathName()
              + " (an installed copy?)";
        return nullptr;
    }
    return instance;
}

Instance PluginHost::loadLv2 (const juce::String& uri, double rate, int block, juce::String& error)
{
    return createPrepared (lv2, uri, rate, block, error);
}

bool apply (juce::AudioPluginInstance& plugin, const std::vector<Setting>& settings, juce::String& error)
{
    for (const auto& setting : settings)
    {
        auto* parameter = find (plugin, setting.control);
        if (parameter == nullptr)
        {
            error = plugin.getName() + " has no control " + setting.control;
            return false;
        }
        // The plug-in turns the text into a normalised value, and holds then compares it against
        // what the plug-in displays. The loop stops at the first failure, and settings applied
        // before it stay in place.
        parameter->setValue (parameter->getValueForText (setting.text));
        if (! holds (*parameter, setting.text))
        {
            error = plugin.getName() + ": " + setting.control + " reads " + parameter->getText (parameter->getValue(), 64)
                  + ", not " + setting.text;
            return false;
        }
    }
    return true;
}

bool setNormalised (juce::AudioPluginInstance& plugin, const char* control, float value, juce::String& error)
{
    auto* parameter = find (plugin, control);
    if (parameter == nullptr)
    {
        error = plugin.getName() + " has no control " + control;
        return false;
    }
    parameter->setValue (value);
    // Tolerance is in normalised units, so a parameter that snaps the value to steps fails this
    // check.
    if (std::abs (parameter->getValue() - value) > 1e-6f)
    {
        error = plugin.getName() + ": " + control + " holds " + juce::String (parameter->getValue()) + ", not " + juce::String (value);
        return false;
    }
    return true;
}

bool setOutputCeiling (juce::AudioPluginInstance& ferolune, const char* dBTP)
{
    juce::MemoryBlock state;
    // Round-trips the host state: get the state, set the attribute in its embedded document, and
    // restore it as a session would.
    ferolune.getStateInformation (state);
    const auto changed = EmbeddedState::withPluginDocument (state, [dBTP] (juce::XmlElement& root) {
        root.setAttribute ("OutputCeiling", dBTP);
    });
    // An empty block from withPluginDocument means no document was found, and the plug-in's state
    // is left untouched.
    if (changed.isEmpty())
        return false;
    ferolune.setStateInformation (changed.getData(), (int) changed.getSize());
    return true;
}

juce::String savedOutputCeiling (juce::AudioPluginInstance& ferolune)
{
    juce::MemoryBlock state;
    ferolune.getStateInformation (state);
    const auto document = EmbeddedState::pluginDocument (state);
    // Empty when the state has no document or the document has no OutputCeiling attribute.
    return document != nullptr ? document->getStringAttribute ("OutputCeiling") : juce::String();
}
} // namespace HostedPlugins
