#include "editor/FilmstripBar.h"

FilmstripBar::FilmstripBar (const void* pngData, int dataSize, int frames, bool isVertical)
    : Filmstrip (pngData, dataSize, frames), verticalStrip (isVertical)
{
}

int FilmstripBar::frameFor (float start, float length, float sliderPos) const noexcept
{
    // A vertical slider runs from start + length (minimum) up to start (maximum).
    return (int) ((float) (numFrames - 1) * ((start - sliderPos + length) / length));
}

void FilmstripBar::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                     juce::Slider::SliderStyle, juce::Slider&)
{
    const auto frame = verticalStrip ? frameFor ((float) x, (float) width, sliderPos) : frameFor ((float) y, (float) height, sliderPos);
    drawFrame (g, frame);
}
