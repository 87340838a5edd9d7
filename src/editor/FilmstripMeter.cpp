#include "editor/FilmstripMeter.h"

FilmstripMeter::FilmstripMeter (const void* pngData, int dataSize, int frames)
    : Filmstrip (pngData, dataSize, frames)
{
}

int FilmstripMeter::frameFor (float proportion) const noexcept
{
    if (! std::isfinite (proportion)) // silence (-inf dB) and anything undefined show the unlit frame
        return 0;
    // Clamp before converting: a float beyond int's range has no defined conversion.
    const auto scaled = juce::jlimit (0.0f, (float) (numFrames - 1), (float) numFrames * proportion);
    return (int) scaled;
}

void FilmstripMeter::drawMeter (juce::Graphics& g, int, int, int, int, float proportion, float, float, float, RTMeter&)
{
    drawFrame (g, frameFor (proportion));
}
