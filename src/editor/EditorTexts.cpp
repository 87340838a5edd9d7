/*
 * Holds every caption and label of the editor as an id with English and Portuguese text, stored as
 * UTF-8 byte literals. EditorText::in picks one of the two texts and converts it to a juce::String
 * each time it is called. The background array is the only table searched by id, through
 * backgroundLabel; every other text is its own named object that the editor uses directly.
 */
#include "editor/EditorTexts.h"

#include <cstring>
#include <stdexcept>

juce::String EditorText::in (EditorLanguage language) const
{
    // Only EditorLanguage::english selects the English text; any other value gives the Portuguese
    // one.
    return juce::String::fromUTF8 (language == EditorLanguage::english ? english : portuguese);
}

namespace EditorTexts
{
// The size 21 has to match the extern declaration in the header, so adding a label means changing
// both.
const std::array<EditorText, 21> background { {
    // top bar
    { "title", "VOCAL PROCESSOR", "PROCESSADOR VOCAL" },
    { "preset", "PRESET", "PRESET" },
    { "brand", "FEROLUNE", "FEROLUNE" },
    // section headings
    { "section-input", "INPUT", "ENTRADA" },
    { "section-tone", "TONE", "TIMBRE" },
    { "section-space", "SPACE", "AMBI\xc3\x8a" "NCIA" },
    { "section-detail", "DETAIL", "DEFINI\xc3\x87\xc3\x83O" },
    { "section-output", "OUTPUT", "SA\xc3\x8d" "DA" },
    // controls
    { "gender", "GENDER", "G\xc3\x8aNERO" },
    { "power", "POWER", "POT\xc3\x8a" "NCIA" },
    { "focus", "FOCUS", "FOCO" },
    { "fat", "FAT", "CORPO" },
    { "doubler", "DOUBLER", "DOBRADOR" },
    { "reverb", "REVERB", "REVERB" },
    { "delay", "DELAY", "ECO" },
    { "clarity", "CLARITY", "CLAREZA" },
    { "de-esser", "DE-ESSER", "DE-ESSER" },
    // beside the meters and the gain knobs
    { "input-level", "LEVEL", "N\xc3\x8dVEL" },
    { "output-level", "LEVEL", "N\xc3\x8dVEL" },
    { "input-gain", "GAIN", "GANHO" },
    { "output-gain", "GAIN", "GANHO" },
} };

const EditorText save { "save", "SAVE", "SALVAR" };
const EditorText remove { "delete", "DELETE", "APAGAR" };
const EditorText bypass { "bypass", "BYPASS", "BYPASS" };
// Shares the id ceiling with ceilingName; backgroundLabel never searches these standalone texts,
// so the shared id causes no clash there.
const EditorText ceiling { "ceiling", "CEIL", "TETO" };
const EditorText off { "off", "OFF", "DESL" };
const EditorText match { "match", "MATCH", "IGUALAR" };
const EditorText ride { "ride", "RIDE", "NIVELAR" };

// The entries follow the macro parameter order, which also orders the eight macro bars, so the
// index of a bar selects its name.
const std::array<EditorText, 8> macroNames { {
    { "power", "Power", "Pot\xc3\xaa" "ncia" },
    { "focus", "Focus", "Foco" },
    { "fat", "Fat", "Corpo" },
    { "doubler", "Doubler", "Dobrador" },
    { "reverb", "Reverb", "Reverb" },
    { "delay", "Delay", "Eco" },
    { "clarity", "Clarity", "Clareza" },
    { "deEss", "De-Ess", "De-Ess" },
} };
const EditorText inputGain { "inputGain", "Input", "Entrada" };
const EditorText outputGain { "outputGain", "Output", "Sa\xc3\xad" "da" };
const EditorText gender { "gender", "Gender", "G\xc3\xaa" "nero" };
const EditorText male { "male", "Male", "Masculino" };
const EditorText female { "female", "Female", "Feminino" };
const EditorText ceilingName { "ceiling", "Ceiling", "Teto" };
const EditorText settingOff { "settingOff", "off", "desligado" };
const EditorText matchName { "matchName", "Match", "Igualar" };
const EditorText rideName { "rideName", "Ride", "Nivelar" };
const EditorText rideTo { "rideTo", "to", "em" };
const EditorText gainWord { "gainWord", "gain", "ganho" };
const EditorText windowSize { "windowSize", "Window size", "Tamanho da janela" };
const EditorText liveSlot { "liveSlot", "Live", "Ativo" };
const EditorText copySlot { "copySlot", "Copy", "Copiar" };
const EditorText copyInto { "copyInto", "to", "para" };
const EditorText undo { "undo", "Undo", "Desfazer" };
const EditorText redo { "redo", "Redo", "Refazer" };
const EditorText nothingToUndo { "nothingToUndo", "Nothing to undo", "Nada a desfazer" };
const EditorText nothingToRedo { "nothingToRedo", "Nothing to redo", "Nada a refazer" };

// Does a linear search with strcmp, so ids must be unique for a lookup to find the intended label:
// the first match wins.
const EditorText& backgroundLabel (const char* id)
{
    for (const auto& text : background)
        if (std::strcmp (text.id, id) == 0)
            return text;
    // An unknown id throws instead of returning a default entry, so a label missing from the
    // artwork shows up as an error instead of wrong text.
    throw std::out_of_range (std::string ("no background label ") + id);
}
} // namespace EditorTexts
