#pragma once

#include <juce_graphics/juce_graphics.h>

// Which artwork a paint call wants: the scale-1 pictures, or the ones with
// twice the pixels when the context maps one logical pixel to more than one
// physical pixel (a host's content scale, the desktop scale, a snapshot with
// a 2x transform).
namespace PixelDensity
{
inline bool wantsDenseArtwork (juce::Graphics& g)
{
    // A hair above 1, so that rounding in a scale-1 transform never counts.
    constexpr float threshold = 1.01f;
    return g.getInternalContext().getPhysicalPixelScaleFactor() > threshold;
}

// The factor between the dense and the scale-1 pictures.
inline constexpr int denseScale = 2;
} // namespace PixelDensity
