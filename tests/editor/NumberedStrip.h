#pragma once

#include <juce_graphics/juce_graphics.h>

// A film strip whose frame k is filled with the colour (red k, green 255 - k,
// blue 77), encoded as PNG: a snapshot's red channel then names the frame shown.
inline juce::MemoryBlock makeNumberedStrip (int frames, int frameWidth, int frameHeight, bool stacked)
{
    juce::Image image (juce::Image::ARGB, stacked ? frameWidth : frames * frameWidth, stacked ? frames * frameHeight : frameHeight, true);
    juce::Graphics g (image);
    for (int k = 0; k < frames; ++k)
    {
        g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), (juce::uint8) 77));
        if (stacked)
            g.fillRect (0, k * frameHeight, frameWidth, frameHeight);
        else
            g.fillRect (k * frameWidth, 0, frameWidth, frameHeight);
    }

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return png.getMemoryBlock();
}

// The frame a numbered strip shows at (x, y) of a snapshot; -1 when the
// pixel is not one of the strip's colours (nothing was drawn there).
inline int numberedFrameAt (const juce::Image& snapshot, int x, int y)
{
    const auto pixel = snapshot.getPixelAt (x, y);
    if (pixel.getAlpha() != 255 || pixel.getBlue() != 77 || pixel.getRed() + pixel.getGreen() != 255)
        return -1;
    return pixel.getRed();
}
