#pragma once

#include "effects/PhraseRider.h"

#include <juce_core/juce_core.h>

#include <optional>

// The two loudness settings in the host state: MATCH (on or off) and RIDE
// (off, or its target loudness in LUFS from -30.0 to -10.0 in steps of 0.1).
// Each is one attribute of the root element, written only while on, so a
// state with both off reads exactly as before the settings existed. Neither
// is a host parameter, a preset value or part of the A/B slots: they apply to
// whatever is compared.
namespace LoudnessSettings
{
// "1" while MATCH is on; anything but a finite number other than 0 reads as off.
inline constexpr const char* matchAttribute = "LoudnessMatch";
// RIDE's target with one decimal, "-18.0".
inline constexpr const char* rideAttribute = "RideTarget";

constexpr float defaultRideLufs = PhraseRider::defaultTargetLufs;
constexpr float lowestRideLufs = PhraseRider::minimumTargetLufs;
constexpr float highestRideLufs = PhraseRider::maximumTargetLufs;

// Clamped to [-30, -10] and rounded to 0.1; NaN (and off) gives off.
std::optional<float> normaliseRide (std::optional<float> lufs) noexcept;
// "-18.0": one decimal.
juce::String rideText (float lufs);

bool readMatch (const juce::XmlElement& root);
// Off when missing or not a finite number; out of range: the nearest bound.
std::optional<float> readRide (const juce::XmlElement& root);

void write (juce::XmlElement& root, bool match, std::optional<float> ride);
} // namespace LoudnessSettings
