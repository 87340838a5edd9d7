/*
 * Checks how the editor picks its language: fromEnvironment chooses a locale string through a
 * lookup function, and languageOf maps that string to English or Portuguese.
 */
#include "editor/PreferredLanguage.h"

#include <gtest/gtest.h>

#include <map>

// LANGUAGE wins with its first non-empty colon-separated entry, so ":es:pt" gives "es"; an empty
// LANGUAGE falls through to LC_ALL, then LC_MESSAGES, then LANG, and the chosen value comes back
// untouched, encoding suffix included.
TEST (PreferredLanguage, FirstOfLanguageThenLcAllLcMessagesLang)
{
    struct Case
    {
        std::map<std::string, juce::String> environment;
        juce::String expected;
    };
    const Case cases[] {
        { { { "LANGUAGE", "pt_BR:en_US" }, { "LC_ALL", "fr_FR.UTF-8" }, { "LANG", "en_US.UTF-8" } }, "pt_BR" },
        { { { "LANGUAGE", ":es:pt" }, { "LANG", "en_US.UTF-8" } }, "es" },
        { { { "LANGUAGE", "" }, { "LC_ALL", "fr_FR.UTF-8" }, { "LC_MESSAGES", "pt_BR" }, { "LANG", "pt_BR" } }, "fr_FR.UTF-8" },
        { { { "LC_MESSAGES", "es_ES" }, { "LANG", "pt_PT.UTF-8" } }, "es_ES" },
        { { { "LANG", "pt_PT.UTF-8" } }, "pt_PT.UTF-8" },
        { {}, "" },
    };

    for (const auto& c : cases)
    {
        // An unset variable reads as an empty string, the same as one set empty.
        const auto lookup = [&c] (const char* name) {
            const auto it = c.environment.find (name);
            return it == c.environment.end() ? juce::String() : it->second;
        };
        EXPECT_EQ (PreferredLanguage::fromEnvironment (lookup), c.expected);
    }
}

// Only a lower-case "pt" or "por" prefix selects Portuguese; other cases, "p" and the empty string
// fall back to English.
TEST (PreferredLanguage, PortugueseOnlyForPtAndPorPrefixes)
{
    for (const auto* language : { "pt", "pt-BR", "por", "pt_PT", "pt_BR.UTF-8" })
        EXPECT_EQ (PreferredLanguage::languageOf (language), EditorLanguage::portuguese) << language;
    for (const auto* language : { "en-US", "fr", "es", "Pt", "PT", "", "C.UTF-8", "p" })
        EXPECT_EQ (PreferredLanguage::languageOf (language), EditorLanguage::english) << language;
}
