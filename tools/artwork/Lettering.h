#pragma once

#include <juce_graphics/juce_graphics.h>

// Turns a line of text into glyph outlines of one typeface, so the artwork
// carries no live text and looks the same wherever it is drawn.
class Lettering
{
public:
    enum class Align
    {
        left,
        centre,
        right
    };

    struct Style
    {
        float height;         // font height in px (ascent + descent)
        float tracking = 0.0f; // extra space between letters, as a fraction of the height
    };

    explicit Lettering (juce::Typeface::Ptr typeface);

    // Outline of `text` with its baseline through `anchor`, placed by `align`
    // along the baseline, then turned by `angle` radians (clockwise) about the anchor.
    juce::Path outline (const juce::String& text, Style style, juce::Point<float> anchor, Align align, float angle = 0.0f) const;

    // Width of the text's outline (without the trailing letter spacing), in px.
    float width (const juce::String& text, Style style) const;

private:
    juce::Font fontFor (Style style) const;

    juce::Typeface::Ptr typeface;
};
