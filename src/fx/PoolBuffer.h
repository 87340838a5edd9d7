#pragma once

#include <juce_dsp/juce_dsp.h>

// One scratch buffer of the dry-buffer pool: numChannels x maxBlockSize
// samples, viewed from sample 0 over the current block's length.
struct PoolBuffer
{
    juce::AudioBuffer<float> storage;
    juce::dsp::AudioBlock<float> view;
    bool allocated = false;
    int allocatedChannels = 0;
    // The lender's own record of this buffer while it is lent (opaque here):
    // handing the buffer back through it spares the lender a search.
    void* lenderRecord = nullptr;

    void allocate (int numChannels, int numSamples);
    // Never allocates: re-slices the view over the first numSamples samples.
    void setViewLength (int numSamples) noexcept;
};
