#pragma once

#include "editor/Filmstrip.h"
#include "editor/RTMeter.h"

// Draws a meter as one frame of a side-by-side film strip: frame 0 unlit,
// the last frame fully lit.
// message thread
class FilmstripMeter : public RTMeter::LAF, public Filmstrip
{
public:
    FilmstripMeter (const void* pngData, int dataSize, int numFrames);

    bool isVerticalStrip() const override { return false; }

    void drawMeter (juce::Graphics& g, int x, int y, int width, int height, float proportion, float value, float minimum,
                    float maximum, RTMeter& meter) override;

    // numFrames x proportion, clamped to the strip; a proportion that is not finite gives frame 0.
    int frameFor (float proportion) const noexcept;
};
