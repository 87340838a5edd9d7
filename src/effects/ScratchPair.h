#pragma once

#include "fx/DryBufferLender.h"
#include "fx/PoolBuffer.h"

// Two scratch blocks borrowed from the dry-buffer pool for the length of one
// block and given back on destruction. The blocks cover the smaller of the
// requested size and the pool buffers' size. Audio thread; allocates only when
// the pool has no free buffer.
class ScratchPair
{
public:
    ScratchPair (DryBufferLender* pool, size_t channels, size_t samples) noexcept : owner (pool)
    {
        if (owner == nullptr)
            return;

        firstBuffer = owner->borrow();
        secondBuffer = owner->borrow();
        if (firstBuffer == nullptr || secondBuffer == nullptr)
            return;

        channels = juce::jmin (channels, storageChannels (*firstBuffer), storageChannels (*secondBuffer));
        samples = juce::jmin (samples, storageSamples (*firstBuffer), storageSamples (*secondBuffer));
        first = { firstBuffer->storage.getArrayOfWritePointers(), channels, samples };
        second = { secondBuffer->storage.getArrayOfWritePointers(), channels, samples };
    }

    ~ScratchPair()
    {
        if (owner == nullptr)
            return;
        owner->giveBack (firstBuffer);
        owner->giveBack (secondBuffer);
    }

    // True when both buffers were lent (they may still be 0 channels wide if the pool was never sized).
    bool isValid() const noexcept { return firstBuffer != nullptr && secondBuffer != nullptr; }

    juce::dsp::AudioBlock<float> first, second;

    ScratchPair (const ScratchPair&) = delete;
    ScratchPair& operator= (const ScratchPair&) = delete;

private:
    static size_t storageChannels (const PoolBuffer& buffer) noexcept { return (size_t) buffer.storage.getNumChannels(); }
    static size_t storageSamples (const PoolBuffer& buffer) noexcept { return (size_t) buffer.storage.getNumSamples(); }

    DryBufferLender* owner;
    PoolBuffer* firstBuffer = nullptr;
    PoolBuffer* secondBuffer = nullptr;
};
