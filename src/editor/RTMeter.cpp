#include "editor/RTMeter.h"

namespace
{
constexpr int refreshMs = 16;
// Changes smaller than this (in the meter's units) are not worth a repaint.
constexpr double repaintThreshold = 0.0001;
} // namespace

RTMeter::RTMeter()
{
    startTimer (refreshMs);
}

RTMeter::~RTMeter()
{
    stopTimer();
}

void RTMeter::timerCallback()
{
    auto v = levelSource();
    if (decibels)
        v = 20.0f * std::log10 (v); // 0 gives -inf, a negative level NaN

    // A NaN difference compares false and keeps the display as it is.
    const auto difference = std::abs ((double) value - (double) v);
    if (! (difference > repaintThreshold))
        return;

    const auto previous = value;
    value = v;

    // Pinned beyond the same end of the range: nothing visible changes.
    if (v > maximum && previous > maximum)
        return;
    if (v < minimum && previous < minimum)
        return;
    repaint();
}

void RTMeter::paint (juce::Graphics& g)
{
    if (look == nullptr)
        return;
    const auto proportion = (value - minimum) / (maximum - minimum);
    look->drawMeter (g, getX(), getY(), getWidth(), getHeight(), proportion, value, minimum, maximum, *this);
}
