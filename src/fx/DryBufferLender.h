#pragma once

struct PoolBuffer;

// What mixers and stages need from the scratch buffers the processor owns:
// borrow one for the length of a block and give it back. The pool behind it
// belongs to the plug-in layer (processor/DryBufferPool.h); the stage
// framework sees only this, through FXContext::dryPool.
class DryBufferLender
{
public:
    virtual ~DryBufferLender() = default;

    // audio thread: a free buffer whose view covers the current block, or
    // null when none can be had; indexOut, when given, receives its index in
    // the pool. Lock-free.
    virtual PoolBuffer* borrow (int* indexOut = nullptr) = 0;
    // audio thread: takes a borrowed buffer back; null is ignored. Lock-free.
    virtual void giveBack (PoolBuffer* buffer) = 0;
};
