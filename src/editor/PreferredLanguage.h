#pragma once

#include "editor/EditorTexts.h"

#include <functional>

// The user's preferred language, as the editor chooses its words by it.
namespace PreferredLanguage
{
// Reads an environment variable; empty when it is not set.
using Lookup = std::function<juce::String (const char* name)>;

// The system's environment.
juce::String systemEnvironment (const char* name);

// The first preferred language on Linux: the first non-empty entry of the
// colon-separated LANGUAGE list, else LC_ALL, LC_MESSAGES, LANG; empty when
// none is set (the caller then uses English).
juce::String fromEnvironment (const Lookup& lookup = systemEnvironment);

// Portuguese when the text begins with "pt" or "por" (case-sensitive, so
// "Pt" is not Portuguese); English otherwise, also for an empty text.
EditorLanguage languageOf (const juce::String& preferred);
} // namespace PreferredLanguage
