#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Counts the notches a mouse wheel turns, so a control can move by one step
// per notch whatever the platform reports for it. A wheel that clicks sends
// one event per notch, each a notch whatever its size; a smooth one (a
// trackpad) sends many small ones, summed here into notches of the size
// JUCE reports for one click of a wheel on Linux. Up, away from the user
// and to the right are positive, as for JUCE's own sliders.
// message thread
class WheelNotches
{
public:
    // The whole notches this event completes, signed.
    int take (const juce::MouseWheelDetails& wheel);

private:
    float pending = 0.0f; // notches of a smooth wheel not yet taken
};
