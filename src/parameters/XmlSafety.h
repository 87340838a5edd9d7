#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// Guards in front of JUCE's XML parser, which recurses once per nesting
// level: documents nested deeper than any this plug-in writes are refused
// before parsing, so hostile host state or preset files cannot exhaust the stack.
namespace XmlSafety
{
// Deeper than any document of ours (state: 3 levels) by a wide margin.
constexpr int maxNestingDepth = 32;

// True when no element in the text nests deeper than maxDepth (a conservative scan).
bool nestingIsWithin (const juce::String& text, int maxDepth = maxNestingDepth);

// True when every processing instruction ("<?...?>") stands before the root
// element, as the XML declaration does. Inside an element, an instruction
// followed by text sends JUCE's parser into an endless loop.
bool instructionsOnlyBeforeRoot (const juce::String& text);

// True when every hexadecimal character reference ("&#x...") is hex digits
// closed by ';', as XML requires. JUCE's parser steps one character past an
// unclosed one, which at the end of the text is past its terminator.
bool hexReferencesAreClosed (const juce::String& text);

// True when the bytes are well-formed UTF-8 up to the first zero byte or
// sizeInBytes: every lead byte is followed by all of its continuation bytes.
// JUCE's parser steps over a truncated sequence's terminator, so text that
// fails this is never handed to it.
bool isWellFormedUtf8 (const char* bytes, size_t sizeInBytes) noexcept;

// A switch attribute read as a decimal integer (leading white space and a sign
// allowed, reading stops at the first non-digit, no digits read as 0), true
// when non-zero. Unlike juce::String::getIntValue it never overflows.
bool readDecimalSwitch (const juce::String& text) noexcept;

// A number attribute: a finite decimal number with nothing else but white
// space around it, read with '.' as the decimal point whatever the locale;
// no value for anything else (empty, text, "nan", "inf", "1,5", "3dB").
std::optional<double> readFiniteNumber (const juce::String& text);

// Parses a document, or returns null when it is not well-formed UTF-8, does
// not parse, nests too deeply or has an instruction past the root's start.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

// Parses a file, or returns null as above (also when it cannot be read).
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

// Reads host-state data in JUCE's binary XML wrapping (magic number, length,
// UTF-8 text); null when the data is not such a wrapping or fails as above.
std::unique_ptr<juce::XmlElement> readWrappedState (const void* data, int sizeInBytes);
} // namespace XmlSafety
