/*
 * A test stage for the effect chain that scales audio by a fixed gain and counts the prepares,
 * processed blocks, bypassed blocks and parameter writes the chain makes, for tests to read
 * afterwards.
 */
#pragma once

#include "fx/FX.h"

#include <map>

// A stage that multiplies by a gain and records what the chain made it do.
struct RecordingGain : FX
{
    explicit RecordingGain (float g = 2.0f) : gain (g) {}

    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        ++prepares;
        preparedRate = sampleRate;
        preparedBlock = (int) spec.maximumBlockSize;
    }
    void process (const FXContext& context) override
    {
        ++processed;
        context.getOutputBlock().multiplyBy (gain);
    }
    void process (const FXContextNonReplacing& context) override
    {
        // When handleBypass reports true the output block is left as it is; this overload never
        // adds to `processed`.
        if (handleBypass (context, false))
            return;
        context.getOutputBlock().replaceWithProductOf (context.getInputBlock(), gain);
    }
    void samplesBypassed (int numSamples) override
    {
        ++bypassedBlocks;
        lastBypassedSamples = numSamples;
    }
    void setParameter (int index, float value) override { parameters[index] = value; }
    // count is used instead of operator[], so reading an index never set returns 0 without adding
    // it to the map.
    float getParameter (int index) override { return parameters.count (index) ? parameters[index] : 0.0f; }
    int getNumParameters() override { return 8; }

    float gain;
    int prepares = 0, processed = 0, bypassedBlocks = 0, lastBypassedSamples = -1, preparedBlock = 0;
    float preparedRate = 0.0f;
    std::map<int, float> parameters;
};
