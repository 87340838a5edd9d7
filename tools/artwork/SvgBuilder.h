#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <memory>
#include <utility>

// A few helpers for writing SVG documents with juce::XmlElement.
namespace Svg
{
using Attributes = std::initializer_list<std::pair<const char*, juce::String>>;

// "#rrggbb" (the alpha channel is written separately as an opacity).
juce::String colour (juce::Colour c);

// A number with at most two decimals and no trailing zeros.
juce::String number (float value);

// A new <svg> root with the given pixel size and a matching view box.
std::unique_ptr<juce::XmlElement> document (int width, int height);

// Appends <tag attributes.../> to parent and returns it.
juce::XmlElement& add (juce::XmlElement& parent, const char* tag, Attributes attributes);

// The document as text, with the XML declaration.
juce::String toText (const juce::XmlElement& root);
} // namespace Svg
