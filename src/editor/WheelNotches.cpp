#include "editor/WheelNotches.h"

#include <cmath>

namespace
{
// One click of a wheel as JUCE reports it on Linux (X11 buttons 4 and 5).
constexpr float notchDelta = 50.0f / 256.0f;
} // namespace

int WheelNotches::take (const juce::MouseWheelDetails& wheel)
{
    // The axis the wheel moved most; a horizontal turn is the other way round
    // (macOS turns Shift and the wheel into one).
    const auto along = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    const auto amount = wheel.isReversed ? -along : along;
    if (! wheel.isSmooth)
    {
        pending = 0.0f;
        return amount > 0.0f ? 1 : (amount < 0.0f ? -1 : 0);
    }
    pending += amount / notchDelta;
    const auto whole = (int) pending; // towards zero: the rest waits for the next event
    pending -= (float) whole;
    return whole;
}
