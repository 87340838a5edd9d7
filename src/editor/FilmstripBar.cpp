#include "editor/FilmstripBar.h"

FilmstripBar::FilmstripBar (const void* pngData, int dataSize, int frames, bool isVertical)
    : Filmstrip (pngData, dataSize, frames), verticalStrip (isVertical)
{
}

int FilmstripBar::frameFor (float proportion) const noexcept
{
    return (int) ((float) (numFrames - 1) * proportion);
}

void FilmstripBar::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                     juce::Slider::SliderStyle, juce::Slider&)
{
    // A vertical slider runs from y + height (minimum) up to y (maximum), a
    // horizontal one from x (minimum) to x + width.
    const auto proportion = verticalStrip ? (sliderPos - (float) x) / (float) width
                                          : ((float) y - sliderPos + (float) height) / (float) height;
    drawFrame (g, frameFor (proportion));
}
