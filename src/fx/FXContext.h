#pragma once

#include <juce_dsp/juce_dsp.h>

class DryBufferLender;

// The replacing processing context handed down a chain: one block processed in
// place, plus the pool from which mixers and stages borrow scratch buffers
// during this block (the processor's DryBufferPool, or null).
struct FXContext : juce::dsp::ProcessContextReplacing<float>
{
    FXContext (juce::dsp::AudioBlock<float>& block, DryBufferLender* pool) noexcept
        : juce::dsp::ProcessContextReplacing<float> (block), dryPool (pool)
    {
    }

    DryBufferLender* dryPool = nullptr;
};

using FXContextNonReplacing = juce::dsp::ProcessContextNonReplacing<float>;
