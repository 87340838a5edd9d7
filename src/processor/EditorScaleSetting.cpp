/*
 * Converts the editor size between percent and whole steps and keeps it as one root attribute of
 * the host state. Both read and write snap it to the step grid through stepsFor and percentOf.
 */
#include "processor/EditorScaleSetting.h"

#include "parameters/XmlSafety.h"

#include <algorithm>
#include <cmath>

namespace EditorScaleSetting
{
int stepsFor (double percent) noexcept
{
    if (std::isnan (percent))
        return defaultSteps;
    // 137.2 % gives 246.96, rounded to 247 steps; percentOf(247) is 137.22, which toText writes as
    // "137.2".
    const auto steps = percent * defaultSteps / defaultPercent;
    return (int) std::lround (std::clamp (steps, (double) smallestSteps, (double) largestSteps));
}

double percentOf (int steps) noexcept
{
    return steps * defaultPercent / defaultSteps;
}

juce::String toText (double percent)
{
    const auto tenths = std::lround (percent * 10.0);
    return tenths % 10 == 0 ? juce::String (tenths / 10) : juce::String ((double) tenths / 10.0, 1);
}

double read (const juce::XmlElement& root)
{
    const auto value = XmlSafety::readFiniteNumber (root.getStringAttribute (attributeName));
    if (! value.has_value() || *value < smallestPercent || *value > largestPercent)
        return defaultPercent;
    return percentOf (stepsFor (*value));
}

void write (juce::XmlElement& root, double percent)
{
    const auto steps = stepsFor (percent);
    // 100.2 % rounds to 180 steps, the default, so nothing is written.
    if (steps != defaultSteps)
        root.setAttribute (attributeName, toText (percentOf (steps)));
}
} // namespace EditorScaleSetting
