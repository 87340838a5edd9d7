/*
 * Checks ReadoutText, the functions that build each readout and caption string from a value and an
 * EditorLanguage. Every case is compared against a UTF-8 literal through utf8, so accented names
 * and escaped signs must match byte for byte. No component or message loop is involved.
 */
#include "editor/ReadoutText.h"

#include <gtest/gtest.h>

namespace
{
const auto en = EditorLanguage::english;
const auto pt = EditorLanguage::portuguese;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (ReadoutText, MacrosReadAsWholePercentagesRoundedToNearest)
{
    struct Case
    {
        size_t macro;
        float value;
        EditorLanguage language;
        const char* expected;
    };
    const Case cases[] {
        { 0, 0.0f, en, "Power 0 %" },         { 0, 0.5f, en, "Power 50 %" },        { 0, 1.0f, en, "Power 100 %" },
        { 0, 0.74f, en, "Power 74 %" },       { 0, 0.745f, en, "Power 75 %" },      { 0, 0.7449f, en, "Power 74 %" },
        { 0, 0.74f, pt, "Pot\xc3\xaancia 74 %" }, { 0, 0.0f, pt, "Pot\xc3\xaancia 0 %" }, { 0, 1.0f, pt, "Pot\xc3\xaancia 100 %" },
        { 4, 0.5f, en, "Reverb 50 %" },       { 4, 0.5f, pt, "Reverb 50 %" },       { 5, 0.15f, pt, "Eco 15 %" },
        { 7, 0.15f, en, "De-Ess 15 %" },      { 2, 0.004f, en, "Fat 0 %" },         { 2, 0.006f, pt, "Corpo 1 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReadoutText::macro (c.macro, c.value, c.language), utf8 (c.expected)) << c.expected;
}

// Whole decibels show no decimal and other values one; positive figures get a plus and zero none.
// 2.9999 rounds to +3, and both 0.04 and -0.04 round to 0 and lose their sign.
TEST (ReadoutText, GainsReadInDecibelsWithASign)
{
    struct Case
    {
        bool output;
        float decibels;
        EditorLanguage language;
        const char* expected;
    };
    const Case cases[] {
        { false, -20.0f, en, "Input \xe2\x88\x92" "20 dB" },  { false, 0.0f, en, "Input 0 dB" },
        { false, 20.0f, en, "Input +20 dB" },                { false, 3.0f, en, "Input +3 dB" },
        { false, 3.0f, pt, "Entrada +3 dB" },                { true, -2.5f, en, "Output \xe2\x88\x92" "2.5 dB" },
        { true, -2.5f, pt, "Sa\xc3\xad" "da \xe2\x88\x92" "2.5 dB" }, { true, -20.0f, pt, "Sa\xc3\xad" "da \xe2\x88\x92" "20 dB" },
        { true, 20.0f, pt, "Sa\xc3\xad" "da +20 dB" },       { true, 0.0f, pt, "Sa\xc3\xad" "da 0 dB" },
        // A host value a hair off a step reads as the step; near zero it has no sign.
        { true, 2.9999f, en, "Output +3 dB" },               { true, -0.04f, en, "Output 0 dB" },
        { true, 0.04f, en, "Output 0 dB" },                  { false, 0.25f, en, "Input +0.3 dB" },
        { false, -12.34f, en, "Input \xe2\x88\x92" "12.3 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReadoutText::gain (c.output, c.decibels, c.language), utf8 (c.expected)) << c.expected;
}

TEST (ReadoutText, GenderNamesItsPosition)
{
    // false reads male and true female, in either language.
    EXPECT_EQ (ReadoutText::gender (false, en), "Gender: Male");
    EXPECT_EQ (ReadoutText::gender (true, en), "Gender: Female");
    EXPECT_EQ (ReadoutText::gender (false, pt), utf8 ("G\xc3\xaanero: Masculino"));
    EXPECT_EQ (ReadoutText::gender (true, pt), utf8 ("G\xc3\xaanero: Feminino"));
}

TEST (ReadoutText, CeilingReadsInDecibelsTruePeakOrOff)
{
    const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    // The ceiling drops the decimal for whole decibels, keeps it for -2.5, and std::nullopt reads
    // as off.
    EXPECT_EQ (ReadoutText::ceiling (-1.0f, EditorLanguage::english), "Ceiling " + minus + "1 dBTP");
    EXPECT_EQ (ReadoutText::ceiling (-2.5f, EditorLanguage::english), "Ceiling " + minus + "2.5 dBTP");
    EXPECT_EQ (ReadoutText::ceiling (0.0f, EditorLanguage::english), "Ceiling 0 dBTP");
    EXPECT_EQ (ReadoutText::ceiling (std::nullopt, EditorLanguage::english), "Ceiling off");
    EXPECT_EQ (ReadoutText::ceiling (-12.0f, EditorLanguage::portuguese), "Teto " + minus + "12 dBTP");
    EXPECT_EQ (ReadoutText::ceiling (std::nullopt, EditorLanguage::portuguese), "Teto desligado");
}

// MATCH and RIDE read their setting and the gain their stage applies now;
// the captions' and the gain line's figures keep one decimal always.
TEST (ReadoutText, LoudnessSettingsReadTheirTargetAndGain)
{
    // The readouts from match and ride drop the decimal for whole numbers, so -18 reads as 18
    // LUFS, while oneDecimal always keeps one.
    struct Case
    {
        juce::String text;
        const char* expected;
    };
    // match ignores the gain while off, and ride is off when its target is std::nullopt.
    // oneDecimal's second argument puts a plus on positive figures only; negatives always carry
    // their sign, 3.25 reads 3.3, and -0.04 rounds to 0.0 with no sign even when signs are asked
    // for.
    const Case cases[] {
        { ReadoutText::match (true, -9.44f, en), "Match, gain \xe2\x88\x92" "9.4 dB" },
        { ReadoutText::match (true, 0.0f, pt), "Igualar, ganho 0 dB" },
        { ReadoutText::match (false, 3.0f, en), "Match off" },
        { ReadoutText::match (false, 0.0f, pt), "Igualar desligado" },
        { ReadoutText::ride (-18.0f, 3.2f, en), "Ride to \xe2\x88\x92" "18 LUFS, gain +3.2 dB" },
        { ReadoutText::ride (-17.5f, -12.0f, pt), "Nivelar em \xe2\x88\x92" "17.5 LUFS, ganho \xe2\x88\x92" "12 dB" },
        { ReadoutText::ride (std::nullopt, 0.0f, en), "Ride off" },
        { ReadoutText::ride (std::nullopt, 0.0f, pt), "Nivelar desligado" },
        { ReadoutText::oneDecimal (-18.0f, false), "\xe2\x88\x92" "18.0" },
        { ReadoutText::oneDecimal (3.24f, true), "+3.2" },
        { ReadoutText::oneDecimal (3.25f, false), "3.3" },
        { ReadoutText::oneDecimal (-0.04f, true), "0.0" },
        { ReadoutText::oneDecimal (0.04f, true), "0.0" },
        { ReadoutText::oneDecimal (-9.35f, true), "\xe2\x88\x92" "9.4" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text, utf8 (c.expected)) << c.expected;
}

TEST (ReadoutText, SessionControlsNameTheSlotAndTheStep)
{
    // drag's kind is left at its default and its index names the control: 4 reads Reverb, 8 the
    // gender word and 10 Output. A preset load reads the preset's name.
    EditHistory::Step drag, load, toB, copy, gender, output;
    drag.index = 4;
    gender.index = 8;
    output.index = 10;
    load.kind = EditHistory::Kind::presetLoad;
    load.presetName = "MPB Female";
    toB.kind = EditHistory::Kind::switchSlots;
    toB.toB = true;
    copy.kind = EditHistory::Kind::copySlot;
    copy.toB = true;

    struct Case
    {
        juce::String text;
        const char* expected;
    };
    // historyStep's first argument picks redo over undo, and nullptr reads as nothing to undo or
    // redo. A copy step with toB set reads the same caption copyCaption gives for false, and a
    // switch to B reads A/B.
    const Case cases[] {
        { ReadoutText::liveSlot (false, en), "Live: A" },
        { ReadoutText::liveSlot (true, pt), "Ativo: B" },
        { ReadoutText::copySlot (false, en), "Copy A to B" },
        { ReadoutText::copySlot (true, pt), "Copiar B para A" },
        { ReadoutText::copyCaption (false), "A\xe2\x86\x92" "B" },
        { ReadoutText::historyStep (false, &drag, en), "Undo: Reverb" },
        { ReadoutText::historyStep (true, &drag, pt), "Refazer: Reverb" },
        { ReadoutText::historyStep (false, &load, pt), "Desfazer: MPB Female" },
        { ReadoutText::historyStep (false, &toB, en), "Undo: A/B" },
        { ReadoutText::historyStep (true, &copy, en), "Redo: A\xe2\x86\x92" "B" },
        { ReadoutText::historyStep (false, &gender, pt), "Desfazer: G\xc3\xaa" "nero" },
        { ReadoutText::historyStep (false, &output, en), "Undo: Output" },
        { ReadoutText::historyStep (false, nullptr, en), "Nothing to undo" },
        { ReadoutText::historyStep (true, nullptr, pt), "Nada a refazer" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text, utf8 (c.expected)) << c.expected;
}
