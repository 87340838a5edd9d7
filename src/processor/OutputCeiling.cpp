/*
 * Converts the output ceiling setting between an optional dBTP value and one attribute of the host
 * state's root element. Values are normalised on the way in and out, so a read and a write agree
 * on range and rounding.
 */
#include "processor/OutputCeiling.h"

#include "parameters/XmlSafety.h"

#include <algorithm>
#include <cmath>

namespace OutputCeiling
{
std::optional<float> normalise (std::optional<float> dBTP) noexcept
{
    if (! dBTP.has_value() || std::isnan (*dBTP))
        return std::nullopt;
    // Example: -3.14 becomes -3.1, and 5 becomes 0.0.
    const auto clamped = std::clamp (*dBTP, lowestDb, highestDb);
    // Adding 0 turns a rounded -0 into 0.
    return (float) (std::round ((double) clamped * 10.0) / 10.0) + 0.0f;
}

juce::String toText (float dBTP)
{
    return juce::String ((double) dBTP + 0.0, 1);
}

std::optional<float> read (const juce::XmlElement& root)
{
    if (! root.hasAttribute (attributeName))
        return std::nullopt;

    const auto value = XmlSafety::readFiniteNumber (root.getStringAttribute (attributeName));
    if (! value.has_value())
        return std::nullopt;

    // Clamping the double to the bounds before narrowing keeps a huge finite value in the text
    // from overflowing the float.
    return normalise ((float) std::clamp (*value, (double) lowestDb, (double) highestDb));
}

void write (juce::XmlElement& root, std::optional<float> dBTP)
{
    if (const auto ceiling = normalise (dBTP))
        root.setAttribute (attributeName, toText (*ceiling));
}
} // namespace OutputCeiling
