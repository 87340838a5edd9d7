#include "editor/ReadoutText.h"

#include "parameters/FeroluneParameters.h"

#include <cmath>

namespace ReadoutText
{
namespace
{
const char* const minusSign = "\xe2\x88\x92"; // U+2212, the typographic minus
} // namespace

juce::String macro (size_t index, float value, EditorLanguage language)
{
    const auto& name = EditorTexts::macroNames.at (index);
    return name.in (language) + " " + juce::String ((int) std::lround (value * 100.0f)) + " %";
}

juce::String decibels (float value)
{
    // Halves round away from zero. Tenths of a decibel, so a value a hair off a whole step reads as that step.
    const auto tenths = (int) std::lround (value * 10.0f);
    if (tenths == 0)
        return "0 dB";
    const auto magnitude = std::abs (tenths);
    const auto number = magnitude % 10 == 0 ? juce::String (magnitude / 10)
                                            : juce::String (magnitude / 10) + "." + juce::String (magnitude % 10);
    return (tenths < 0 ? juce::String::fromUTF8 (minusSign) : juce::String ("+")) + number + " dB";
}

juce::String gain (bool output, float value, EditorLanguage language)
{
    return (output ? EditorTexts::outputGain : EditorTexts::inputGain).in (language) + " " + decibels (value);
}

juce::String ceiling (std::optional<float> value, EditorLanguage language)
{
    const auto name = EditorTexts::ceilingName.in (language) + " ";
    if (! value.has_value())
        return name + EditorTexts::ceilingOff.in (language);
    // A ceiling is never above 0 dBTP, so it takes no plus sign.
    const auto text = decibels (*value) + "TP";
    return name + (text.startsWith ("+") ? text.substring (1) : text);
}

juce::String liveSlot (bool bLive, EditorLanguage language)
{
    return EditorTexts::liveSlot.in (language) + ": " + (bLive ? "B" : "A");
}

juce::String copyCaption (bool bLive)
{
    return juce::String (bLive ? "B" : "A") + juce::String::fromUTF8 ("\xe2\x86\x92") + (bLive ? "A" : "B");
}

juce::String copySlot (bool bLive, EditorLanguage language)
{
    return EditorTexts::copySlot.in (language) + " " + (bLive ? "B " : "A ") + EditorTexts::copyInto.in (language) + (bLive ? " A" : " B");
}

namespace
{
// What a step changed, as the readout names it.
juce::String stepName (const EditHistory::Step& step, EditorLanguage language)
{
    using Kind = EditHistory::Kind;
    switch (step.kind)
    {
        case Kind::presetLoad: return step.presetName;
        case Kind::switchSlots: return "A/B";
        case Kind::copySlot: return copyCaption (! step.toB);
        case Kind::edit: break;
    }
    if (step.index < EditorTexts::macroNames.size())
        return EditorTexts::macroNames[step.index].in (language);
    if (step.index == genderIndex)
        return EditorTexts::gender.in (language);
    return (step.index == inputGainIndex ? EditorTexts::inputGain : EditorTexts::outputGain).in (language);
}
} // namespace

juce::String historyStep (bool redo, const EditHistory::Step* step, EditorLanguage language)
{
    if (step == nullptr)
        return (redo ? EditorTexts::nothingToRedo : EditorTexts::nothingToUndo).in (language);
    return (redo ? EditorTexts::redo : EditorTexts::undo).in (language) + ": " + stepName (*step, language);
}

juce::String gender (bool female, EditorLanguage language)
{
    return EditorTexts::gender.in (language) + ": " + (female ? EditorTexts::female : EditorTexts::male).in (language);
}
} // namespace ReadoutText
