/*
 * Composes the readout strings for the editor's controls from EditorTexts words in the chosen
 * language and one shared number formatter, figure. Each caller picks decimals and sign for what
 * it shows: oneDecimal always keeps a decimal, decibels drops a zero decimal and signs positive
 * values, and ceilings and targets omit the plus. historyStep names the step to undo or redo from
 * its kind and, for an edit, its parameter index.
 */
#include "editor/ReadoutText.h"

#include "parameters/FeroluneParameters.h"

#include <cmath>

namespace ReadoutText
{
namespace
{
const char* const minusSign = "\xe2\x88\x92"; // U+2212, the typographic minus

// A value rounded to one decimal (halves away from zero, so a value a hair
// off a step reads as that step): "−2.5", "+3" or "3.0" as asked; zero has no sign.
juce::String figure (float value, bool alwaysDecimal, bool plusSign)
{
    // Sign and digits both come from one rounded integer. For example, -2.46 gives -25, magnitude
    // 25, then "2.5" after the minus, while -0.04 gives 0 and prints "0" with no sign.
    const auto tenths = (int) std::lround (value * 10.0f);
    const auto magnitude = std::abs (tenths);
    const auto number = alwaysDecimal || magnitude % 10 != 0 ? juce::String (magnitude / 10) + "." + juce::String (magnitude % 10)
                                                             : juce::String (magnitude / 10);
    if (tenths < 0)
        return juce::String::fromUTF8 (minusSign) + number;
    return (tenths > 0 && plusSign ? "+" : "") + number;
}
} // namespace

juce::String macro (size_t index, float value, EditorLanguage language)
{
    const auto& name = EditorTexts::macroNames.at (index);
    // Scales by 100 and rounds, so 0.456 reads as 46 %.
    return name.in (language) + " " + juce::String ((int) std::lround (value * 100.0f)) + " %";
}

juce::String oneDecimal (float value, bool plusSign)
{
    return figure (value, true, plusSign);
}

juce::String decibels (float value)
{
    // The decimal is dropped when it is zero, so 3.0 gives "+3 dB" and 0.25 gives "+0.3 dB".
    return figure (value, false, true) + " dB";
}

juce::String gain (bool output, float value, EditorLanguage language)
{
    return (output ? EditorTexts::outputGain : EditorTexts::inputGain).in (language) + " " + decibels (value);
}

juce::String ceiling (std::optional<float> value, EditorLanguage language)
{
    const auto name = EditorTexts::ceilingName.in (language) + " ";
    if (! value.has_value())
        return name + EditorTexts::settingOff.in (language);
    // A ceiling is never above 0 dBTP, so it takes no plus sign.
    return name + figure (*value, false, false) + " dBTP";
}

juce::String match (bool on, float gainDb, EditorLanguage language)
{
    const auto name = EditorTexts::matchName.in (language);
    if (! on)
        return name + " " + EditorTexts::settingOff.in (language);
    return name + ", " + EditorTexts::gainWord.in (language) + " " + decibels (gainDb);
}

juce::String ride (std::optional<float> targetLufs, float gainDb, EditorLanguage language)
{
    const auto name = EditorTexts::rideName.in (language);
    if (! targetLufs.has_value())
        return name + " " + EditorTexts::settingOff.in (language);
    // A target lies below 0 LUFS: its minus is all the sign it needs.
    return name + " " + EditorTexts::rideTo.in (language) + " " + figure (*targetLufs, false, false) + " LUFS, " + EditorTexts::gainWord.in (language) + " "
           + decibels (gainDb);
}

juce::String liveSlot (bool bLive, EditorLanguage language)
{
    return EditorTexts::liveSlot.in (language) + ": " + (bLive ? "B" : "A");
}

juce::String copyCaption (bool bLive)
{
    // Joins the live slot's letter, a fixed UTF-8 sign and the other slot's letter: "B", the sign,
    // then "A" while B is live.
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
        // copyCaption begins with the slot it is given, so ! toB puts the source first: a copy
        // into B reads A, then B.
        case Kind::copySlot: return copyCaption (! step.toB);
        case Kind::edit: break;
    }
    // An edit's index is tested in order: macro indices first, then the gender index. Any other
    // index is named as a gain, and only inputGainIndex as the input gain.
    if (step.index < EditorTexts::macroNames.size())
        return EditorTexts::macroNames[step.index].in (language);
    if (step.index == genderIndex)
        return EditorTexts::gender.in (language);
    return (step.index == inputGainIndex ? EditorTexts::inputGain : EditorTexts::outputGain).in (language);
}
} // namespace

juce::String historyStep (bool redo, const EditHistory::Step* step, EditorLanguage language)
{
    // A null step means the history holds nothing in that direction.
    if (step == nullptr)
        return (redo ? EditorTexts::nothingToRedo : EditorTexts::nothingToUndo).in (language);
    return (redo ? EditorTexts::redo : EditorTexts::undo).in (language) + ": " + stepName (*step, language);
}

juce::String gender (bool female, EditorLanguage language)
{
    return EditorTexts::gender.in (language) + ": " + (female ? EditorTexts::female : EditorTexts::male).in (language);
}
} // namespace ReadoutText
