#pragma once

#include "fx/FXContext.h"
#include "util/RelaxedAtomic.h"

class DryBufferLender;
struct PoolBuffer;

// Per-block dry/wet blend: pushDry copies the block into a borrowed pool
// buffer before the wet processing, mixWet blends and returns the buffer.
// The wet amount is constant over a block. Audio thread only, except
// `targetMix`, which owners write from any thread.
class Mixer
{
public:
    Mixer() = default;
    virtual ~Mixer();

    void pushDry (const FXContext& context);
    void mixWet (const FXContext& context);

    // Wet amount of the current block (0 dry only, 1 wet only); -1 until the first block.
    float mix = -1.0f;
    // Wet amount requested from outside; copied into `mix` at the start of every block.
    RelaxedAtomic<float> targetMix { 1.0f };

private:
    PoolBuffer* dryBuffer = nullptr;
    DryBufferLender* pool = nullptr;
    int bufferIndex = -1;
    bool holding = false;
};
