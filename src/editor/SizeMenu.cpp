/*
 * Builds the window size popup menu. It has a header in the editor's language, then one item for
 * each entry of EditorSize::menuPercents with its percent as ID. An item is ticked when it maps to
 * the same scale step as the current size.
 */
#include "editor/SizeMenu.h"

#include "editor/EditorSize.h"
#include "processor/EditorScaleSetting.h"

namespace SizeMenu
{
juce::String itemText (int percent)
{
    return juce::String (percent) + " %";
}

juce::PopupMenu create (double currentPercent, EditorLanguage language)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (EditorTexts::windowSize.in (language));
    // Comparing steps rather than raw doubles makes the tick depend on the step a size maps to.
    const auto current = EditorScaleSetting::stepsFor (currentPercent);
    for (const auto percent : EditorSize::menuPercents)
    {
        juce::PopupMenu::Item item (itemText (percent));
        item.setID (percent).setTicked (EditorScaleSetting::stepsFor (percent) == current);
        // The keys that reach the sizes without the menu.
        if (percent == (int) EditorScaleSetting::defaultPercent)
            item.shortcutKeyDescription = "Ctrl+0";
        menu.addItem (std::move (item));
    }
    return menu;
}
} // namespace SizeMenu
