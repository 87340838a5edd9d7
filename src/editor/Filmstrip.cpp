#include "editor/Filmstrip.h"

#include "editor/PixelDensity.h"

namespace
{
// The smallest data that can hold a PNG signature worth looking at.
constexpr int minimumImageBytes = 5;

// 64-bit FNV-1a of the bytes: the cache key, so equal data shares one image.
juce::int64 hashOf (const void* data, int size)
{
    auto hash = (juce::uint64) 0xcbf29ce484222325ULL;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    for (int i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
    return (juce::int64) hash;
}
} // namespace

Filmstrip::Filmstrip (const void* data, int dataSize, int frames)
    : numFrames (frames), stripData (data), stripDataSize (dataSize),
      cacheKey (data != nullptr && dataSize >= minimumImageBytes ? hashOf (data, dataSize) : 0)
{
    image = fetchImage();
}

Filmstrip::~Filmstrip() = default;

namespace
{
// The cache drops an image a few seconds after its last holder lets go;
// while a strip holds it, the cached copy stays.
juce::Image cachedImage (const void* data, int size, juce::int64 key)
{
    if (data == nullptr || size < minimumImageBytes)
        return {};
    auto cached = juce::ImageCache::getFromHashCode (key);
    if (cached.isValid())
        return cached;
    auto decoded = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    juce::ImageCache::addImageToCache (decoded, key);
    return decoded;
}
} // namespace

juce::Image Filmstrip::fetchImage() const
{
    return cachedImage (stripData, stripDataSize, cacheKey);
}

void Filmstrip::setDenseImage (const void* data, int dataSize)
{
    denseData = data;
    denseDataSize = dataSize;
    denseKey = data != nullptr && dataSize >= minimumImageBytes ? hashOf (data, dataSize) : 0;
    denseImage = {};
}

void Filmstrip::reloadImage()
{
    image = fetchImage();
    if (! image.isValid() || numFrames <= 0)
    {
        frameSize = 0.0f;
        return;
    }
    frameSize = (float) (isVerticalStrip() ? image.getHeight() : image.getWidth()) / (float) numFrames;
}

void Filmstrip::drawFrame (juce::Graphics& g, int frame) const
{
    if (! image.isValid())
        return;
    if (denseData != nullptr && PixelDensity::wantsDenseArtwork (g) && drawDenseFrame (g, frame))
        return;

    const auto offset = (int) ((float) frame * frameSize);
    const auto extent = (int) frameSize;
    if (isVerticalStrip())
        g.drawImage (image, 0, 0, image.getWidth(), extent, 0, offset, image.getWidth(), extent);
    else
        g.drawImage (image, 0, 0, extent, image.getHeight(), offset, 0, extent, image.getHeight());
}

bool Filmstrip::drawDenseFrame (juce::Graphics& g, int frame) const
{
    if (! denseImage.isValid())
        denseImage = cachedImage (denseData, denseDataSize, denseKey);
    // Dense data of the wrong size would not line up with the frames: the scale-1 strip is drawn instead.
    const auto scale = PixelDensity::denseScale;
    if (denseImage.getBounds() != image.getBounds() * scale)
        return false;

    // The same logical rectangle as the scale-1 frame, filled from twice the pixels.
    const auto offset = (int) ((float) frame * frameSize);
    const auto extent = (int) frameSize;
    if (isVerticalStrip())
        g.drawImage (denseImage, 0, 0, image.getWidth(), extent, 0, offset * scale, denseImage.getWidth(), extent * scale);
    else
        g.drawImage (denseImage, 0, 0, extent, image.getHeight(), offset * scale, 0, extent * scale, denseImage.getHeight());
    return true;
}
