#pragma once

#include <juce_graphics/juce_graphics.h>

// The raster artwork of the editor, drawn with juce::Graphics.
namespace ImageArt
{
// 128 frames of 10 x 266 side by side: frame k is a dark track filled k/127
// of its height from the bottom, with a white line at the top of the fill.
juce::Image barStrip (juce::Colour fill);

// 101 frames of 19 x 274 side by side: a segmented bar lit from the bottom,
// frame 0 unlit, frame 100 fully lit. Only the top-left 17 x 255 pixels of a
// frame show in the meter, so the drawing stays inside them.
juce::Image meterStrip();

// 22 x 58 vertical switch with its light lever at the top or at the bottom.
juce::Image switchImage (bool leverDown);

// 7 x 10 triangle pointing left or right.
juce::Image arrow (bool pointsRight, juce::Colour colour);

// 48 x 18 rounded button face.
juce::Image textButton (juce::Colour face, juce::Colour border);

// Segment layout of the meter strip, shared with the tests of the artwork.
inline constexpr int meterSegments = 51;
inline constexpr int meterSegmentPitch = 5; // 4 lit rows and a 1-row gap; 51 x 5 = 255 visible rows
} // namespace ImageArt
