#pragma once

#include "editor/EditorTexts.h"
#include "processor/EditHistory.h"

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

// "Match, gain −9.4 dB" or "Match off": MATCH and the gain it applies now.
juce::String match (bool on, float gainDb, EditorLanguage language);

// "Ride to −18 LUFS, gain +3.2 dB" or "Ride off": RIDE's target and the gain it applies now.
juce::String ride (std::optional<float> targetLufs, float gainDb, EditorLanguage language);

// "Live: A" or "Live: B": the A/B toggle.
juce::String liveSlot (bool bLive, EditorLanguage language);

// "Copy A to B" or "Copy B to A": the copy control, from the live slot.
juce::String copySlot (bool bLive, EditorLanguage language);

// "Undo: Reverb", "Redo: MPB Female", "Undo: A/B", "Undo: A→B", or
// "Nothing to undo" when there is no step.
juce::String historyStep (bool redo, const EditHistory::Step* step, EditorLanguage language);

// The A/B copy caption, "A→B" or "B→A", from the live slot.
juce::String copyCaption (bool bLive);

// "−18.0", "+3.2" (with `plusSign`), "0.0": one decimal always, rounded to
// nearest; the minus is U+2212 and zero takes no sign.
juce::String oneDecimal (float value, bool plusSign);

// "+3 dB", "−2.5 dB", "0 dB": the value rounded to one decimal, shown
// without the decimal when it is whole. The minus is U+2212.
juce::String decibels (float value);
} // namespace ReadoutText
