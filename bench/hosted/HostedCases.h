#pragma once

#include "HostedPlugins.h"

#include <string>

// What the hosted benchmark runs: Ferolune through each plug-in format with
// every macro at 1 and its output ceiling off or on, and two true-peak
// limiters of other products, each alone. Every limiter holds the same
// ceiling.
namespace HostedCases
{
enum class Id
{
    feroluneLv2Off,
    feroluneLv2On,
    feroluneVst3Off,
    feroluneVst3On,
    x42Dpl,     // x42's digital peak limiter, stereo, true-peak mode
    lspLimiter,     // LSP's stereo limiter, its detection oversampled 4x ("Half x4")
    lspLimiterFull, // the same, all of it oversampled 4x ("Full x4")
};

inline constexpr Id all[] = { Id::feroluneLv2Off, Id::feroluneLv2On, Id::feroluneVst3Off, Id::feroluneVst3On,
                              Id::x42Dpl,         Id::lspLimiter,    Id::lspLimiterFull };

// The ceiling every limiter holds, in dB (true peak where the limiter reads it).
inline constexpr double ceilingDb = -1.0;

// The benchmark's name of the case.
std::string name (Id id);

bool isFerolune (Id id);
bool limits (Id id); // every case but Ferolune with its ceiling off

// The Ferolune case of the same format with the ceiling on.
Id withCeiling (Id feroluneCase);

// The benchmark's name of a Ferolune format's off and on cases timed in
// alternation (`off`: the format's case with the ceiling off).
std::string pairedName (Id off);

// The case's plug-in, loaded, prepared and set; null with `error` set.
HostedPlugins::Instance load (HostedPlugins::PluginHost& host, Id id, double rate, int block, juce::String& error);

// Whether a Ferolune case's plug-in saves the case's ceiling (off or on at
// the ceiling) in its state: LV2 hosts hand a restored state over with the
// next block, so this is asked after some blocks.
bool savesItsCeiling (Id id, juce::AudioPluginInstance& ferolune, juce::String& error);
} // namespace HostedCases
