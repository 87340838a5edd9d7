#pragma once

#include <juce_graphics/juce_graphics.h>

// The raster artwork of the editor, drawn with juce::Graphics. Each picture
// comes at scale 1 and at scale 2 (twice as many pixels each way, for screens
// that draw the editor at twice its size); the scale-1 drawing is the one the
// editor has always had.
namespace ImageArt
{
// 128 frames of 10 x 266 side by side: frame k is a dark track filled k/127
// of its height from the bottom, with a white line at the top of the fill.
juce::Image barStrip (juce::Colour fill, int scale = 1);

// 101 frames of 19 x 274 side by side: a segmented bar lit from the bottom,
// frame 0 unlit, frame 100 fully lit. Only the top-left 17 x 255 pixels of a
// frame show in the meter, so the drawing stays inside them.
juce::Image meterStrip (int scale = 1);

// 22 x 58 vertical switch with its light lever at the top or at the bottom.
// The editor shows it at 20 x 53, so at scale 2 it is drawn at 40 x 106, one
// image pixel per screen pixel, with its outline on whole pixels.
juce::Image switchImage (bool leverDown, int scale = 1);

// 7 x 10 triangle pointing left or right.
juce::Image arrow (bool pointsRight, juce::Colour colour, int scale = 1);

// 48 x 18 rounded button face.
juce::Image textButton (juce::Colour face, juce::Colour border, int scale = 1);

// Segment layout of the meter strip, shared with the tests of the artwork.
inline constexpr int meterSegments = 51;
inline constexpr int meterSegmentPitch = 5; // 4 lit rows and a 1-row gap; 51 x 5 = 255 visible rows
} // namespace ImageArt
