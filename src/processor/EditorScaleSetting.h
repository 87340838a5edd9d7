#pragma once

#include <juce_core/juce_core.h>

// The size of the editor's window, as a percentage of its 900 x 540 default:
// 75 % to 200 %, always 5:3. The window grows in steps of 5 x 3 px, so every
// size keeps the proportion exactly; 100 % is 180 steps. It is kept in the
// host state as one attribute of the root element, written only when the size
// is not 100 %, so a state at the default size reads exactly as before the
// setting existed. It is neither a parameter nor part of a preset.
namespace EditorScaleSetting
{
// Root attribute of the host state: the size in percent, "150" or "137.2".
inline constexpr const char* attributeName = "EditorScale";

constexpr double defaultPercent = 100.0;
constexpr double smallestPercent = 75.0;
constexpr double largestPercent = 200.0;

// Pixels per step across and down.
constexpr int stepWidth = 5;
constexpr int stepHeight = 3;
constexpr int defaultSteps = 180;  // 900 x 540
constexpr int smallestSteps = 135; // 675 x 405
constexpr int largestSteps = 360;  // 1800 x 1080

// The nearest number of steps to a size in percent, within the limits; NaN gives the default.
int stepsFor (double percent) noexcept;
// The size in percent of a number of steps (exact for the sizes the menu offers).
double percentOf (int steps) noexcept;

// "150", or one decimal when the size lies between whole percents: enough to
// come back to the same step.
juce::String toText (double percent);

// The size a state root carries, on the step grid: 100 % when the attribute
// is missing, is not a finite number (white space around it allowed) or lies
// outside 75 to 200 %, values no editor writes.
double read (const juce::XmlElement& root);

// Sets the attribute unless the size is the default one.
void write (juce::XmlElement& root, double percent);
} // namespace EditorScaleSetting
