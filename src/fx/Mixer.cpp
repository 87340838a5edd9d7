/*
 * Blends a stage's output with its input as it was before processing: pushDry borrows a pool
 * buffer and copies the block into it, and mixWet scales the processed block by mix, adds the copy
 * times 1 - mix and hands the buffer back. Both calls must bracket one stage's processing within
 * the same block.
 */
#include "fx/Mixer.h"

#include "fx/DryBufferLender.h"
#include "fx/PoolBuffer.h"

#include <iostream>

Mixer::~Mixer()
{
    // A buffer is only held inside one block; give it back if a block was cut short.
    if (holding && pool != nullptr)
        pool->giveBack (dryBuffer);
}

void Mixer::pushDry (const FXContext& context)
{
    // At 0 or 1 no blend is needed, so nothing is borrowed and mixWet then finds nothing held.
    if (mix <= 0.0f || mix >= 1.0f)
        return;

    // The first context with a pool fixes it for later blocks and for the destructor.
    if (pool == nullptr)
        pool = context.dryPool;

    if (pool == nullptr)
        return;

    if (! holding)
    {
        dryBuffer = pool->borrow (&bufferIndex);
        if (dryBuffer == nullptr)
            return; // pool exhausted: the stage output stays fully wet for this block
        holding = true;
    }

    const auto& block = context.getOutputBlock();
    auto& dry = dryBuffer->view;
    const auto channels = juce::jmin (block.getNumChannels(), dry.getNumChannels());
    const auto samples = juce::jmin (block.getNumSamples(), dry.getNumSamples());

    for (size_t ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::copy (dry.getChannelPointer (ch), block.getChannelPointer (ch), (int) samples);
}

void Mixer::mixWet (const FXContext& context)
{
    if (mix <= 0.0f)
    {
        std::cout << "Shouldn't be here - in replacing post Mix with mix = " << mix << std::endl;
        return;
    }

    if (mix >= 1.0f || ! holding)
        return;

    const auto& block = context.getOutputBlock();
    auto& dry = dryBuffer->view;
    const auto samples = (int) juce::jmin (block.getNumSamples(), dry.getNumSamples());
    const auto dryChannels = dry.getNumChannels();

    // With mix 0.25, a wet sample of 0.8 and a dry sample of 0.4 give 0.8 x 0.25 + 0.4 x 0.75 =
    // 0.5.
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (block.getChannelPointer (ch), mix, (int) block.getNumSamples());

    for (size_t ch = 0; ch < juce::jmin (block.getNumChannels(), dryChannels); ++ch)
        juce::FloatVectorOperations::addWithMultiply (block.getChannelPointer (ch), dry.getChannelPointer (ch), 1.0f - mix, samples);

    pool->giveBack (dryBuffer);
    dryBuffer = nullptr;
    bufferIndex = -1;
    holding = false;
}
