#pragma once

#include "editor/EditorTexts.h"

#include <optional>

// The words of the value readouts, in the editor's language.
namespace ReadoutText
{
// "Power 74 %": a macro (0-7 in parameter order) as a whole percentage,
// rounded to nearest.
juce::String macro (size_t index, float value, EditorLanguage language);

// "Input +3 dB", "Output −2.5 dB": a gain with its sign, in whole decibels
// as the knob steps, with one decimal for a value between steps.
juce::String gain (bool output, float decibels, EditorLanguage language);

// "Gender: Male" or "Gender: Female".
juce::String gender (bool female, EditorLanguage language);

// "Ceiling −1 dBTP", "Ceiling −2.5 dBTP" or "Ceiling off": the output ceiling.
juce::String ceiling (std::optional<float> decibels, EditorLanguage language);

// "+3 dB", "−2.5 dB", "0 dB": the value rounded to one decimal, shown
// without the decimal when it is whole. The minus is U+2212.
juce::String decibels (float value);
} // namespace ReadoutText
