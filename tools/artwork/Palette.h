#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the artwork.
namespace Palette
{
inline const juce::Colour canvas { 0xff000000 };
inline const juce::Colour panel { 0xff151b1d };       // left panel
inline const juce::Colour rule { 0xff1d2126 };        // top line and dividers
inline const juce::Colour sectionRule { 0xff2a3037 }; // thin line under a section heading
inline const juce::Colour lettering { 0xffffffff };
inline const juce::Colour brand { 0xffc99917 };       // gold
inline const juce::Colour icon { 0xffffffff };
inline const juce::Colour scale { 0xff4b515a };       // ticks beside bars and meters
inline const juce::Colour scaleText { 0xff9aa0a8 };   // meter dB numbers
inline const juce::Colour bracket { 0xff6b717a };     // corners around the meters

// Bar strips: track, the four fills, and the line at the top of the fill.
inline const juce::Colour track { 0xff1e1f21 };
inline const juce::Colour fillGreen { 0xff00ffa3 };
inline const juce::Colour fillMagenta { 0xffe600ff };
inline const juce::Colour fillYellow { 0xfffff200 };
inline const juce::Colour fillGrey { 0xff5c616b };
inline const juce::Colour fillTop { 0xffffffff };

// Meter segments, lit.
inline const juce::Colour meterYellow { 0xffffd21f };
inline const juce::Colour meterGreen { 0xff1fe07a };
inline const juce::Colour meterRed { 0xffff3b30 };

// Knob.
inline const juce::Colour knobRim { 0xfffefefe };
inline const juce::Colour knobFace { 0xff333842 };
inline const juce::Colour knobPointer { 0xffffffff };

// Text buttons: normal and pressed.
inline const juce::Colour buttonFace { 0xff333842 };
inline const juce::Colour buttonBorder { 0xff56595e };
inline const juce::Colour buttonFacePressed { 0xff13161b };
inline const juce::Colour buttonBorderPressed { 0xff7d7e81 };

// Arrows: normal and pressed.
inline const juce::Colour arrow { 0xff8a8f98 };
inline const juce::Colour arrowPressed { 0xffffffff };
} // namespace Palette
