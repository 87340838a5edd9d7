#pragma once

#include "processor/TaggedStack.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// One scratch buffer of the pool: numChannels x maxBlockSize samples, viewed
// from sample 0 over the current block's length.
struct PoolBuffer
{
    juce::AudioBuffer<float> storage;
    juce::dsp::AudioBlock<float> view;
    bool allocated = false;
    int allocatedChannels = 0;

    void allocate (int numChannels, int numSamples);
    // Never allocates: re-slices the view over the first numSamples samples.
    void setViewLength (int numSamples) noexcept;
};

// Scratch buffers the processor owns and lends, during one block, to the
// chain's mixers and to stages that need room (multi-tap delay, multiband
// compressor). Lending and returning are lock-free so the audio thread can
// use them; sizing happens only while no block runs (under the chain lock).
class DryBufferPool
{
public:
    static constexpr int initialBuffers = 3;
    // Upper bound on buffers ever created; lending fails (returns null) past it.
    static constexpr int maxBuffers = 64;

    DryBufferPool();
    ~DryBufferPool();

    // audio thread: pops a free buffer, or creates one when none is free.
    // Returns null only when maxBuffers exist and all are lent.
    PoolBuffer* borrow (int* indexOut = nullptr);
    // audio thread: pushes a buffer back; allocates a node only when no spare one exists.
    void giveBack (PoolBuffer* buffer);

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
