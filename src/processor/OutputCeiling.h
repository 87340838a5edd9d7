#pragma once

#include "effects/RTTruePeakLimiter.h"

#include <juce_core/juce_core.h>

#include <optional>

// The output ceiling setting: off (no value) or a true-peak ceiling in dBTP
// from -12.0 to 0.0 in steps of 0.1. It is kept in the host state as one
// attribute of the root element, written only while the ceiling is on, so a
// state with the ceiling off reads exactly as before the setting existed.
namespace OutputCeiling
{
// Root attribute of the host state: the ceiling in dBTP with one decimal, "-1.0".
inline constexpr const char* attributeName = "OutputCeiling";
// The ceiling offered when the setting is first switched on.
constexpr float firstDb = -1.0f;
constexpr float lowestDb = RTTruePeakLimiter::minimumCeilingDb;
constexpr float highestDb = RTTruePeakLimiter::maximumCeilingDb;

// Clamped to [-12, 0] and rounded to 0.1 dB; NaN (and off) gives off.
std::optional<float> normalise (std::optional<float> dBTP) noexcept;

// "-1.0": one decimal, never "-0.0".
juce::String toText (float dBTP);

// The setting a state root carries: off when the attribute is missing or is
// not a finite number (surrounding white space allowed); a number out of the
// range reads as the nearest bound.
std::optional<float> read (const juce::XmlElement& root);

// Sets the attribute while the ceiling is on; writes nothing when it is off.
void write (juce::XmlElement& root, std::optional<float> dBTP);
} // namespace OutputCeiling
