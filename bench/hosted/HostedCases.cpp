#include "HostedCases.h"

#include <array>

namespace HostedCases
{
namespace
{
using HostedPlugins::Setting;

const std::array<const char*, 8> macros { "Power", "Focus", "Fat", "Doubler", "Reverb", "Delay", "Clarity", "De-Ess" };
constexpr const char* ceilingText = "-1.0";

// x42-dpl: its true-peak switch on, threshold -1 dB, input gain 0 dB; the
// release (10 ms) stays at its default. Both peers' enable ports stay at
// their default, on (JUCE hosts x42's as the bypass, inverted).
constexpr const char* x42Uri = "http://gareus.org/oss/lv2/dpl#stereo";
const std::vector<Setting> x42Settings { { "gain", "0" }, { "threshold", "-1" }, { "truepeak", "1" } };

// LSP's limiter: its threshold is a linear gain (-1 dB = 0.891251), the gain
// boost off so the output sits at the threshold rather than being raised to
// 0 dBFS, and 4x oversampling with the longer (3-lobe) Lanczos kernel in both
// of its kinds, "Half x4" and "Full x4" (about 2.5 times dearer): the cheaper
// sets the stricter bound, the other is shown beside it. Mode (Herm Thin),
// knee, look-ahead (5 ms), attack, release and the automatic level
// regulation stay at their defaults.
constexpr const char* lspUri = "http://lsp-plug.in/plugins/lv2/limiter_stereo";
const std::vector<Setting> lspSettings { { "th", "0.891251" }, { "boost", "0" }, { "ovs", "Half x4(3L)" } };
const std::vector<Setting> lspFullSettings { { "th", "0.891251" }, { "boost", "0" }, { "ovs", "Full x4(3L)" } };

struct Peer
{
    const char* uri;
    const std::vector<Setting>& settings;
};

Peer peerOf (Id id)
{
    if (id == Id::x42Dpl)
        return { x42Uri, x42Settings };
    return { lspUri, id == Id::lspLimiterFull ? lspFullSettings : lspSettings };
}

HostedPlugins::FeroluneFormat formatOf (Id id)
{
    return id == Id::feroluneVst3Off || id == Id::feroluneVst3On ? HostedPlugins::FeroluneFormat::vst3
                                                                 : HostedPlugins::FeroluneFormat::lv2;
}

bool hasCeiling (Id id) { return id == Id::feroluneLv2On || id == Id::feroluneVst3On; }
} // namespace

std::string name (Id id)
{
    switch (id)
    {
        case Id::feroluneLv2Off: return "FeroluneLV2/ceiling:off";
        case Id::feroluneLv2On: return "FeroluneLV2/ceiling:on";
        case Id::feroluneVst3Off: return "FeroluneVST3/ceiling:off";
        case Id::feroluneVst3On: return "FeroluneVST3/ceiling:on";
        case Id::x42Dpl: return "x42-dpl/truepeak";
        case Id::lspLimiter: return "LSP-limiter/ovs:half-x4";
        case Id::lspLimiterFull: return "LSP-limiter/ovs:full-x4";
    }
    return {};
}

bool isFerolune (Id id) { return id != Id::x42Dpl && id != Id::lspLimiter && id != Id::lspLimiterFull; }

bool limits (Id id) { return ! isFerolune (id) || hasCeiling (id); }

std::string pairedName (Id off)
{
    const auto offName = name (off);
    return offName.substr (0, offName.rfind (':') + 1) + "paired";
}

Id withCeiling (Id feroluneCase) { return formatOf (feroluneCase) == HostedPlugins::FeroluneFormat::vst3 ? Id::feroluneVst3On : Id::feroluneLv2On; }

HostedPlugins::Instance load (HostedPlugins::PluginHost& host, Id id, double rate, int block, juce::String& error)
{
    if (! isFerolune (id))
    {
        const auto peer = peerOf (id);
        auto instance = host.loadLv2 (peer.uri, rate, block, error);
        if (instance != nullptr && ! HostedPlugins::apply (*instance, peer.settings, error))
            return nullptr;
        return instance;
    }

    auto ferolune = host.loadFerolune (formatOf (id), rate, block, error);
    if (ferolune == nullptr)
        return nullptr;
    for (const auto* macro : macros)
        if (! HostedPlugins::setNormalised (*ferolune, macro, 1.0f, error))
            return nullptr;
    if (hasCeiling (id) && ! HostedPlugins::setOutputCeiling (*ferolune, ceilingText))
    {
        error = "Ferolune's host state holds no document to switch the ceiling on in";
        return nullptr;
    }
    return ferolune;
}

bool savesItsCeiling (Id id, juce::AudioPluginInstance& ferolune, juce::String& error)
{
    const auto ceiling = HostedPlugins::savedOutputCeiling (ferolune);
    if (ceiling == (hasCeiling (id) ? ceilingText : ""))
        return true;
    error = juce::String (name (id)) + " saves the ceiling as \"" + ceiling + "\"";
    return false;
}
} // namespace HostedCases
