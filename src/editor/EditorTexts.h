#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The editor's words in its two languages: the lettering drawn into the
// background artwork (as outlines) and the captions of the text buttons.
// Strings are UTF-8.
enum class EditorLanguage
{
    english,
    portuguese
};

struct EditorText
{
    const char* id;         // stable name: the label's id in the background SVG
    const char* english;
    const char* portuguese;

    juce::String in (EditorLanguage language) const;
};

namespace EditorTexts
{
// Every word of the background, in drawing order.
extern const std::array<EditorText, 21> background;

extern const EditorText save;
extern const EditorText remove;
extern const EditorText bypass;
// The output ceiling's button: "CEIL -1.0", "CEIL OFF".
extern const EditorText ceiling;
extern const EditorText off;
// The loudness buttons: "MATCH", "MATCH OFF", "RIDE -18.0", "RIDE OFF".
extern const EditorText match;
extern const EditorText ride;

// Names in the value readouts: the eight macros in parameter order, then the
// two gains and the Gender switch with its two positions.
extern const std::array<EditorText, 8> macroNames;
extern const EditorText inputGain;
extern const EditorText outputGain;
extern const EditorText gender;
extern const EditorText male;
extern const EditorText female;
// "Ceiling -1 dBTP", "Ceiling off"; the word "off" serves every switched setting.
extern const EditorText ceilingName;
extern const EditorText settingOff;
// "Match, gain -9.4 dB", "Ride to -18 LUFS, gain +3.2 dB", "Match off".
extern const EditorText matchName;
extern const EditorText rideName;
extern const EditorText rideTo;
extern const EditorText gainWord;
// The heading of the window size menu.
extern const EditorText windowSize;
// The A/B compare and undo readouts: "Live: B", "Copy A to B", "Undo: Reverb",
// "Redo: A/B", "Nothing to undo".
extern const EditorText liveSlot;
extern const EditorText copySlot;
extern const EditorText copyInto;
extern const EditorText undo;
extern const EditorText redo;
extern const EditorText nothingToUndo;
extern const EditorText nothingToRedo;

// The background label with this id; throws std::out_of_range for an unknown id.
const EditorText& backgroundLabel (const char* id);
} // namespace EditorTexts
