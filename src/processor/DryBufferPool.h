#pragma once

#include "fx/DryBufferLender.h"
#include "fx/PoolBuffer.h"
#include "processor/TaggedStack.h"

#include <array>
#include <atomic>

// Scratch buffers the processor owns and lends, during one block, to the
// chain's mixers and to stages that need room (multi-tap delay, multiband
// compressor). Lending and returning are lock-free so the audio thread can
// use them; sizing happens only while no block runs (under the chain lock).
class DryBufferPool final : public DryBufferLender
{
public:
    static constexpr int initialBuffers = 3;
    // Upper bound on buffers ever created; lending fails (returns null) past it.
    static constexpr int maxBuffers = 64;

    DryBufferPool();
    ~DryBufferPool() override;

    // audio thread: pops a free buffer, or creates one when none is free.
    // Returns null only when maxBuffers exist and all are lent.
    PoolBuffer* borrow (int* indexOut = nullptr) override;
    // audio thread: pushes a buffer back; allocates a node only when no spare one exists.
    void giveBack (PoolBuffer* buffer) override;

    // First preparation: sizes every buffer not yet allocated.
    void allocateUnallocated (int channels, int samples);
    // Rebuild: frees every buffer and creates as many again at the new size, all free.
    void reallocate (int channels, int samples);
    // audio thread: the current block's length; re-slices every view when it changes.
    void setBlockSize (int numSamples) noexcept;

    int getNumBuffers() const noexcept { return numBuffers.load(); }
    int getNumFreeBuffers() const noexcept;
    PoolBuffer* getBuffer (int index) const noexcept;

    int numChannels = 0;
    int maxBlockSize = 0;
    int blockSize = 0;

private:
    PoolBuffer* createBuffer (int* indexOut);
    // A recorded node, or null when none could be made (see TaggedStack::createNode).
    TaggedStack::Node* newNode();
    int indexOf (const PoolBuffer* buffer) const noexcept;
    void releaseBuffers();

    std::array<std::atomic<PoolBuffer*>, maxBuffers> buffers {};
    std::atomic<int> numBuffers { 0 };
    TaggedStack freeBuffers;
    TaggedStack spareNodes;
    // Every node ever made, so the destructor can free them.
    std::array<std::atomic<TaggedStack::Node*>, 2 * maxBuffers> nodes {};
    std::atomic<int> numNodes { 0 };
};
