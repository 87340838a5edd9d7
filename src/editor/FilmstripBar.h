#pragma once

#include "editor/CommonLAF.h"
#include "editor/Filmstrip.h"

// Draws a linear slider as one frame of a film strip: frame 0 at the
// minimum, the last frame at the maximum.
// message thread
class FilmstripBar : public CommonLAF, public Filmstrip
{
public:
    // `verticalStrip`: frames stacked top to bottom, for a bar laid out
    // horizontally (minimum at the left); otherwise frames side by side, for
    // a vertical bar (minimum at the bottom).
    FilmstripBar (const void* pngData, int dataSize, int numFrames, bool verticalStrip);

    bool isVerticalStrip() const override { return verticalStrip; }

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    // The frame shown at a position proportion (0 minimum, 1 maximum).
    int frameFor (float proportion) const noexcept;

private:
    bool verticalStrip;
};
