#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where everything sits in the fixed 900 x 540 window, in pixels. The editor
// places its children here and the artwork generator draws the background
// around the same rectangles, so the two cannot drift apart.
namespace EditorLayout
{
inline constexpr int width = 900;
inline constexpr int height = 540;

inline const juce::Rectangle<int> inputMeter { 118, 198, 17, 255 };
inline const juce::Rectangle<int> outputMeter { 787, 198, 17, 255 };
inline const juce::Rectangle<int> presetBox { 268, 24, 195, 18 };
inline const juce::Rectangle<int> genderSwitch { 25, 154, 20, 53 };
inline const juce::Rectangle<int> previousArrow { 473, 30, 7, 10 };
inline const juce::Rectangle<int> nextArrow { 489, 30, 7, 10 };
inline const juce::Rectangle<int> saveButton { 505, 25, 48, 18 };
inline const juce::Rectangle<int> saveLabel { 505, 29, 48, 10 };
inline const juce::Rectangle<int> deleteButton { 558, 25, 48, 18 };
inline const juce::Rectangle<int> deleteLabel { 558, 29, 48, 10 };
inline const juce::Rectangle<int> bypassButton { 636, 25, 48, 18 };
inline const juce::Rectangle<int> bypassLabel { 636, 29, 48, 10 };
// The output ceiling's button and, at its right, its gain reduction lamp.
inline const juce::Rectangle<int> ceilingControl { 692, 25, 78, 18 };
// A/B compare: the live slot's toggle and the copy control, between the
// title (which ends at x 161 in Portuguese) and the PRESET lettering (from
// x 227); their captions sit as the other buttons' do.
inline const juce::Rectangle<int> slotButton { 168, 25, 18, 18 };
inline const juce::Rectangle<int> slotLabel { 168, 29, 18, 10 };
inline const juce::Rectangle<int> copyButton { 190, 25, 30, 18 };
inline const juce::Rectangle<int> copyLabel { 190, 29, 30, 10 };
// Undo and redo: two small arrows between DELETE and BYPASS, as high as the preset arrows.
inline const juce::Rectangle<int> undoButton { 610, 29, 10, 10 };
inline const juce::Rectangle<int> redoButton { 622, 29, 10, 10 };

// Power, Focus, Fat, Doubler, Reverb, Delay, Clarity, De-Ess.
inline const std::array<juce::Rectangle<int>, 8> macroSliders { {
    { 186, 198, 13, 270 },
    { 280, 198, 13, 270 },
    { 339, 198, 13, 270 },
    { 391, 198, 13, 270 },
    { 445, 198, 13, 270 },
    { 506, 198, 13, 270 },
    { 617, 198, 13, 270 },
    { 679, 198, 13, 270 },
} };

// RIDE and MATCH: a button with its stage's gain in a line under it, on the
// empty panel beside the meters, above the gain knobs (RIDE left of the
// input meter, MATCH right of the output meter), wide enough for the
// Portuguese captions.
inline const juce::Rectangle<int> rideControl { 20, 433, 84, 31 };
inline const juce::Rectangle<int> matchControl { 813, 433, 82, 31 };

inline const juce::Rectangle<int> inputGainKnob { 111, 479, 29, 29 };
inline const juce::Rectangle<int> outputGainKnob { 783, 479, 29, 29 };
inline constexpr int knobSize = 29;

// Gain knob arc: 230 degrees (lower left) to 490 degrees (lower right), clockwise from straight up.
inline constexpr float knobStartAngle = 4.0142574f;
inline constexpr float knobEndAngle = 8.5521135f;

// Meter range in dB; +9.3 dB is the top so that 0 dBFS sits at 87 % of the scale.
inline constexpr float meterMinimumDb = -60.0f;
inline constexpr float meterMaximumDb = 9.3f;

// Film strip formats of the artwork.
inline constexpr int barFrames = 128;
inline constexpr int barFrameWidth = 10;
inline constexpr int barFrameHeight = 266;
inline constexpr int meterFrames = 101;
inline constexpr int meterFrameWidth = 19;
inline constexpr int meterFrameHeight = 274;
} // namespace EditorLayout
