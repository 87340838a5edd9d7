#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A level display: polls a level source every 16 ms, optionally turns it into
// dB, and hands the value scaled to its range to a look for drawing. No
// ballistics: it shows the latest value of the source.
// message thread
class RTMeter : public juce::Component, private juce::Timer
{
public:
    // Draws a meter.
    class LAF
    {
    public:
        virtual ~LAF() = default;

        // `proportion` is the displayed value scaled to the range (0 at minimum,
        // 1 at maximum, not clamped); x and y are the meter's position in its parent.
        virtual void drawMeter (juce::Graphics& g, int x, int y, int width, int height, float proportion, float value,
                                float minimum, float maximum, RTMeter& meter) = 0;
    };

    RTMeter();
    ~RTMeter() override;

    void paint (juce::Graphics& g) override;

    // Reads the source now, as the timer does every 16 ms; the owner calls it
    // once after set-up so the first paint already shows the source's level.
    void refresh() { timerCallback(); }

    // Set by the owner after construction. The look is not owned: clear it
    // before the look is destroyed.
    std::function<float()> levelSource { [] { return 0.0f; } };
    float value = 0.0f; // displayed, in dB when `decibels` is set
    float minimum = -60.0f;
    float maximum = 0.0f;
    bool decibels = false;
    LAF* look = nullptr;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RTMeter)
};
