#pragma once

#include <juce_core/juce_core.h>

// The 64 x 64 gain knob, pointer straight up: outer disc radius 32, inner
// disc radius 30, a 6 x 16 pointer bar at the top.
std::unique_ptr<juce::XmlElement> createKnobSvg();
