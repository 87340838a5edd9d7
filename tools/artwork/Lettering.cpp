/*
 * Turns text into glyph outlines for the SVG backgrounds. fontFor applies a style's height and
 * tracking to the shared typeface, width measures the word minus its trailing tracking, and
 * outline joins the glyph paths laid out from the origin before shifting, rotating and moving them
 * into place.
 */
#include "Lettering.h"

Lettering::Lettering (juce::Typeface::Ptr face) : typeface (std::move (face)) {}

juce::Font Lettering::fontFor (Style style) const
{
    juce::Font font (typeface);
    font.setHeight (style.height);
    font.setExtraKerningFactor (style.tracking);
    return font;
}

float Lettering::width (const juce::String& text, Style style) const
{
    // The extra space removed is tracking × height, the amount the font adds after the last
    // letter.
    const auto font = fontFor (style);
    // The last letter carries trailing spacing that does not belong to the word.
    return font.getStringWidthFloat (text) - style.tracking * style.height;
}

juce::Path Lettering::outline (const juce::String& text, Style style, juce::Point<float> anchor, Align align, float angle) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (fontFor (style), text, 0.0f, 0.0f);

    juce::Path path;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        juce::Path glyph;
        glyphs.getGlyph (i).createPath (glyph);
        path.addPath (glyph);
    }

    const auto textWidth = width (text, style);
    const auto shift = align == Align::left ? 0.0f : align == Align::centre ? -0.5f * textWidth : -textWidth;

    // Aligning before rotating makes alignment follow the text's direction. A centred 40 px word,
    // for example, is shifted by -20, rotated about its baseline start, and then moved to the
    // anchor.
    path.applyTransform (juce::AffineTransform::translation (shift, 0.0f).rotated (angle).translated (anchor));
    return path;
}
