#include "processor/DryBufferPool.h"

DryBufferPool::DryBufferPool()
{
    // Made before the first preparation: not allocated yet (no size known).
    // Without a node a buffer cannot wait in the free stack; it is then made
    // on demand by borrow instead.
    for (int i = 0; i < initialBuffers; ++i)
    {
        if (auto* node = newNode())
        {
            node->buffer = createBuffer (nullptr);
            freeBuffers.push (node);
        }
        if (auto* spare = newNode())
            spareNodes.push (spare);
    }
}

DryBufferPool::~DryBufferPool()
{
    releaseBuffers();

    for (int i = 0; i < numNodes.load(); ++i)
        delete nodes[(size_t) i].load();
}

TaggedStack::Node* DryBufferPool::newNode()
{
    auto* node = TaggedStack::createNode();
    if (node == nullptr)
        return nullptr;

    const auto slot = numNodes.fetch_add (1);
    if (slot < (int) nodes.size())
        nodes[(size_t) slot].store (node);
    else
        jassertfalse; // more nodes than buffers can ever need
    return node;
}

PoolBuffer* DryBufferPool::createBuffer (int* indexOut)
{
    const auto slot = numBuffers.fetch_add (1);
    if (slot >= maxBuffers)
    {
        numBuffers.fetch_sub (1);
        return nullptr;
    }

    auto* buffer = new PoolBuffer();
    if (numChannels > 0 && maxBlockSize > 0)
    {
        buffer->allocate (numChannels, maxBlockSize);
        buffer->setViewLength (blockSize > 0 ? blockSize : maxBlockSize);
    }

    buffers[(size_t) slot].store (buffer);
    if (indexOut != nullptr)
        *indexOut = slot;
    return buffer;
}

PoolBuffer* DryBufferPool::borrow (int* indexOut)
{
    if (auto* node = freeBuffers.pop())
    {
        // The node travels with the buffer and carries it back to the free
        // stack: one atomic exchange per lend and one per return.
        auto* buffer = node->buffer;
        buffer->lenderRecord = node;

        if (indexOut != nullptr)
            *indexOut = indexOf (buffer);
        return buffer;
    }

    return createBuffer (indexOut);
}

void DryBufferPool::giveBack (PoolBuffer* buffer)
{
    if (buffer == nullptr)
        return;

    auto* node = static_cast<TaggedStack::Node*> (buffer->lenderRecord);
    buffer->lenderRecord = nullptr;
    if (node == nullptr)
        node = spareNodes.pop(); // a buffer made on demand has no node yet
    if (node == nullptr)
        node = newNode();
    if (node == nullptr)
        return; // the pool still owns the buffer (and frees it) but lends it no more

    node->buffer = buffer;
    freeBuffers.push (node);
}

int DryBufferPool::indexOf (const PoolBuffer* buffer) const noexcept
{
    for (int i = 0; i < numBuffers.load(); ++i)
        if (buffers[(size_t) i].load() == buffer)
            return i;
    return -1;
}

PoolBuffer* DryBufferPool::getBuffer (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numBuffers.load()) ? buffers[(size_t) index].load() : nullptr;
}

int DryBufferPool::getNumFreeBuffers() const noexcept
{
    // Diagnostic only: walks the stack without popping; call while nobody lends.
    return freeBuffers.size();
}

void DryBufferPool::allocateUnallocated (int channels, int samples)
{
    numChannels = channels;
    maxBlockSize = samples;
    blockSize = samples;

    for (int i = 0; i < numBuffers.load(); ++i)
        if (auto* buffer = buffers[(size_t) i].load(); buffer != nullptr && ! buffer->allocated)
            buffer->allocate (channels, samples);
}

void DryBufferPool::reallocate (int channels, int samples)
{
    const auto count = numBuffers.load();

    numChannels = channels;
    maxBlockSize = samples;
    blockSize = samples;

    // Every node goes back to the spare stack; the buffers are made anew.
    while (auto* node = freeBuffers.pop())
        spareNodes.push (node);
    releaseBuffers();

    for (int i = 0; i < count; ++i)
    {
        auto* node = spareNodes.pop();
        if (node == nullptr)
            node = newNode();
        if (node == nullptr)
            break; // fewer buffers wait; borrow makes the rest on demand
        node->buffer = createBuffer (nullptr);
        freeBuffers.push (node);
    }
}

void DryBufferPool::releaseBuffers()
{
    for (int i = 0; i < numBuffers.load(); ++i)
        delete buffers[(size_t) i].exchange (nullptr);
    numBuffers = 0;
}

void DryBufferPool::setBlockSize (int numSamples) noexcept
{
    if (numSamples == blockSize)
        return;

    blockSize = numSamples;
    for (int i = 0; i < numBuffers.load(); ++i)
        if (auto* buffer = buffers[(size_t) i].load(); buffer != nullptr && buffer->allocated)
            buffer->setViewLength (numSamples);
}
