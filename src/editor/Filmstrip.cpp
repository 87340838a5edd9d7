#include "editor/Filmstrip.h"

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

juce::Image Filmstrip::fetchImage() const
{
    // The cache drops an image a few seconds after its last holder lets go;
    // while this strip holds it, the cached copy stays.
    if (stripData == nullptr || stripDataSize < minimumImageBytes)
        return {};
    auto cached = juce::ImageCache::getFromHashCode (cacheKey);
    if (cached.isValid())
        return cached;
    auto decoded = juce::ImageFileFormat::loadFrom (stripData, (size_t) stripDataSize);
    juce::ImageCache::addImageToCache (decoded, cacheKey);
    return decoded;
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

    const auto offset = (int) ((float) frame * frameSize);
    const auto extent = (int) frameSize;
    if (isVerticalStrip())
        g.drawImage (image, 0, 0, image.getWidth(), extent, 0, offset, image.getWidth(), extent);
    else
        g.drawImage (image, 0, 0, extent, image.getHeight(), offset, 0, extent, image.getHeight());
}
