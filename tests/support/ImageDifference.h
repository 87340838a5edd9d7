#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

// Mean absolute difference, in 8-bit levels over the colour channels, between
// `area` of image a and the same-sized area of image b whose top left is `inB`:
// a measure for pictures drawn through different resampling, where exact
// pixels cannot be asked for.
inline double meanDifference (const juce::Image& a, const juce::Rectangle<int>& area, const juce::Image& b, juce::Point<int> inB)
{
    double sum = 0.0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (area.getX() + x, area.getY() + y);
            const auto q = b.getPixelAt (inB.x + x, inB.y + y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * area.getWidth() * area.getHeight());
}
