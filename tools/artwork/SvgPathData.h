#pragma once

#include <juce_graphics/juce_graphics.h>

// Writes a juce::Path as SVG path data ("M x y L x y Q ... C ... Z"), with
// coordinates rounded to two decimals (1/100 px is far below what shows).
juce::String toSvgPathData (const juce::Path& path);
