#pragma once

#include "fx/FX.h"

// Scales every channel by one linear factor, constant over a block.
// Every parameter index addresses the gain.
class RTGain : public FX
{
public:
    explicit RTGain (float linearGain = 1.0f) : gain (linearGain) {}

    using FX::set;

    // audio thread
    void process (const FXContext& context) override;
    // audio thread: only the samples both blocks have are written.
    void process (const FXContextNonReplacing& context) override;

    void setParameter (int, float value) override { gain = value; }
    float getParameter (int) override { return gain; }
    int getNumParameters() override { return 1; }

    // Linear factor; written by control threads, read once per block.
    RelaxedAtomic<float> gain;
};
