#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A film strip: one PNG made of equally sized frames laid side by side or
// stacked, of which one frame is drawn at a time, unscaled, at the origin of
// the component being painted. A second PNG with twice the pixels each way
// may be given; it is drawn instead, at the same logical size, into a context
// that paints at more than one physical pixel per logical pixel.
// message thread
class Filmstrip
{
public:
    // Decodes the PNG and keeps it in juce::ImageCache under a hash of its
    // bytes, so strips of the same data share one decoded image and an editor
    // opened again soon reuses it. Null data, fewer than 5 bytes or
    // undecodable data leave the image invalid, which draws nothing. The data
    // must outlive the strip.
    Filmstrip (const void* pngData, int dataSize, int numFrames);
    virtual ~Filmstrip();

    // True when the frames are stacked top to bottom, false when side by side.
    virtual bool isVerticalStrip() const = 0;

    // Fetches the image from the cache again and recomputes the frame size.
    // Must run before the first drawFrame.
    virtual void reloadImage();

    // The same frames with twice the pixels each way. The data must outlive
    // the strip; it is decoded when first drawn.
    void setDenseImage (const void* pngData, int dataSize);

    // Draws frame `frame` at (0, 0) of g, from the dense image when g paints
    // at more than one physical pixel per logical pixel and one was given.
    void drawFrame (juce::Graphics& g, int frame) const;

    int getNumFrames() const noexcept { return numFrames; }
    float getFrameSize() const noexcept { return frameSize; }
    const juce::Image& getImage() const noexcept { return image; }

protected:
    int numFrames;
    float frameSize = 0.0f; // along the strip, px
    const void* stripData;
    int stripDataSize;
    juce::Image image;

private:
    juce::Image fetchImage() const;
    // False when the dense image is missing or does not fit the strip.
    bool drawDenseFrame (juce::Graphics& g, int frame) const;

    juce::int64 cacheKey;
    const void* denseData = nullptr;
    int denseDataSize = 0;
    juce::int64 denseKey = 0;
    mutable juce::Image denseImage; // decoded on the first dense paint

    JUCE_DECLARE_NON_COPYABLE (Filmstrip)
};
