/*
 * Sizes a scratch buffer once, then only re-slices its view, so block lengths cost no allocation.
 */
#include "fx/PoolBuffer.h"

void PoolBuffer::allocate (int numChannels, int numSamples)
{
    storage.setSize (numChannels, numSamples, false, true, false);
    allocatedChannels = numChannels;
    allocated = true;
    setViewLength (numSamples);
}

void PoolBuffer::setViewLength (int numSamples) noexcept
{
    // Lengths are clamped to 0 through the stored capacity.
    const auto length = juce::jlimit (0, storage.getNumSamples(), numSamples);
    view = juce::dsp::AudioBlock<float> (storage.getArrayOfWritePointers(), (size_t) allocatedChannels, 0, (size_t) length);
}
