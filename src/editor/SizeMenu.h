#pragma once

#include "editor/EditorTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The window size menu: a heading in the editor's language, then 75, 100,
// 125, 150 and 200 %, the current size ticked. An item's ID is its size in
// percent.
namespace SizeMenu
{
juce::PopupMenu create (double currentPercent, EditorLanguage language);

// "150 %".
juce::String itemText (int percent);
} // namespace SizeMenu
