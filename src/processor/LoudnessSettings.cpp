/*
 * Keeps MATCH and RIDE in the host state. normaliseRide is the one rule for RIDE's range and 0.1
 * grid, and both reading and writing go through it, so a written target reads back to the same
 * value.
 */
#include "processor/LoudnessSettings.h"

#include "parameters/XmlSafety.h"

#include <algorithm>
#include <cmath>

namespace LoudnessSettings
{
std::optional<float> normaliseRide (std::optional<float> lufs) noexcept
{
    if (! lufs.has_value() || std::isnan (*lufs))
        return std::nullopt;
    const auto clamped = std::clamp (*lufs, lowestRideLufs, highestRideLufs);
    // -18.04 becomes -180.4 tenths, rounded to -180, giving -18.0.
    return (float) (std::round ((double) clamped * 10.0) / 10.0);
}

juce::String rideText (float lufs)
{
    return juce::String ((double) lufs + 0.0, 1);
}

bool readMatch (const juce::XmlElement& root)
{
    if (! root.hasAttribute (matchAttribute))
        return false;
    const auto value = XmlSafety::readFiniteNumber (root.getStringAttribute (matchAttribute));
    // "1" or "2" read as on; "0", an empty string or text that is not a number read as off.
    return value.has_value() && *value != 0.0;
}

std::optional<float> readRide (const juce::XmlElement& root)
{
    if (! root.hasAttribute (rideAttribute))
        return std::nullopt;
    const auto value = XmlSafety::readFiniteNumber (root.getStringAttribute (rideAttribute));
    if (! value.has_value())
        return std::nullopt;
    // Clamping in double before narrowing turns a finite value beyond the float range, such as
    // 1e300, into -10 instead of converting it to float first.
    return normaliseRide ((float) std::clamp (*value, (double) lowestRideLufs, (double) highestRideLufs));
}

void write (juce::XmlElement& root, bool match, std::optional<float> ride)
{
    if (match)
        root.setAttribute (matchAttribute, 1);
    if (const auto target = normaliseRide (ride))
        root.setAttribute (rideAttribute, rideText (*target));
}
} // namespace LoudnessSettings
