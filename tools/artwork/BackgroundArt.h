#pragma once

#include "Lettering.h"
#include "editor/EditorTexts.h"

#include <juce_core/juce_core.h>

// The editor's 900 x 540 background as an SVG document: panels, rules, line
// icons, scales and the lettering of one language as glyph outlines. Each
// label is a group with id "label-<id>" and an aria-label holding its words.
std::unique_ptr<juce::XmlElement> createBackgroundSvg (const Lettering& lettering, EditorLanguage language);
