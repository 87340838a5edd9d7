/*
 * Reads the preferred language through an injectable lookup, first from LANGUAGE's colon list,
 * then from single variables, and maps it by prefix to the editor's languages.
 */
#include "editor/PreferredLanguage.h"

#include <cstdlib>

namespace PreferredLanguage
{
juce::String systemEnvironment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

juce::String fromEnvironment (const Lookup& lookup)
{
    // LANGUAGE lists fallbacks in order of preference, e.g. "pt_BR:pt:en".
    for (const auto& entry : juce::StringArray::fromTokens (lookup ("LANGUAGE"), ":", ""))
        if (entry.trim().isNotEmpty())
            return entry.trim();

    // A value of only whitespace counts as unset, so the search goes on to the next variable.
    for (const auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const auto value = lookup (name).trim(); value.isNotEmpty())
            return value;

    return {};
}

EditorLanguage languageOf (const juce::String& preferred)
{
    return preferred.startsWith ("pt") || preferred.startsWith ("por") ? EditorLanguage::portuguese : EditorLanguage::english;
}
} // namespace PreferredLanguage
