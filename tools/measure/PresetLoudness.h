#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Integrated loudness and true peak of the factory presets on the built-in
// demo vocal, played as a mono voice on a stereo track (the same signal in
// both inputs), the tail included; measured with libebur128. Each preset runs
// through a fresh processor as it is, with the output ceiling on, and with
// MATCH on (from the first sample, and after a pre-roll).
struct PresetLevels
{
    juce::String preset;
    std::optional<double> integratedLufs;
    std::optional<double> truePeakDbtp;
    // The same with the processor's output ceiling on.
    std::optional<double> ceilingDbtp;
    std::optional<double> integratedLufsWithCeiling;
    std::optional<double> truePeakDbtpWithCeiling;
    // With MATCH on instead (ceiling off): after the renderer's pre-roll, as
    // `ferolune-render --match` writes it, and switched on at the first sample.
    std::optional<double> integratedLufsWithMatch;
    std::optional<double> integratedLufsWithMatchFromStart;
    // The demo vocal's own loudness.
    std::optional<double> inputLufs;
};

// The ceiling the "with ceiling" figures use, in dBTP.
inline constexpr float presetCeilingDbtp = -1.0f;

// One record per preset name; an unknown name gives a record with no figures.
std::vector<PresetLevels> measurePresetLevels (const juce::StringArray& presets);
