#pragma once

#include "fx/FXContext.h"
#include "util/RelaxedAtomic.h"

#include <memory>

class Mixer;

// Base of every effect stage. The order of the virtual operations is part of
// the stage interface: stages override by slot, and the positional setters
// `set` skip index 5 (a class may use index 5 only through setParameter).
class FX
{
public:
    FX();

    // slot 0: called by the owning chain after it stored the ProcessSpec sample rate in `sampleRate`.
    virtual void prepare (const juce::dsp::ProcessSpec& spec);
    // slot 1: process the block in place.
    virtual void process (const FXContext& context) = 0;
    // slot 2
    virtual void process (const FXContextNonReplacing& context) = 0;
    // slot 3: clear internal state (filter history, delay lines); never allocates.
    virtual void reset();
    // slot 4: ignores the side chain by default.
    virtual void processWithSidechain (const juce::dsp::AudioBlock<float>& sidechain, const FXContext& context);
    // slot 5
    virtual void processWithSidechain (const juce::dsp::AudioBlock<float>& sidechain, const FXContextNonReplacing& context);
    // slot 6
    virtual void bypass (const FXContext& context);
    // slot 7
    virtual void bypass (const FXContextNonReplacing& context);
    // slot 8: the stage sees a block it does not process.
    virtual void processBypassed (const FXContext& context);
    // slot 9
    virtual void processBypassed (const FXContextNonReplacing& context);
    // slot 10
    virtual void samplesBypassed (int numSamples);
    // slots 11-13: indexed parameters; unknown indices are ignored / read as 0.
    virtual void setParameter (int index, float value) = 0;
    virtual float getParameter (int index) = 0;
    virtual int getNumParameters() = 0;
    // slot 14: sets the own mixer's target wet amount, if there is a mixer.
    virtual void setMix (float wet);
    // slots 15, 16
    virtual ~FX();
    // slot 17: never called.
    virtual void refresh();

    // slots 18-27: value k goes to index k for k <= 4 and to index k + 1 from k = 5 on.
    virtual void set (float v0);
    virtual void set (float v0, float v1);
    virtual void set (float v0, float v1, float v2);
    virtual void set (float v0, float v1, float v2, float v3);
    virtual void set (float v0, float v1, float v2, float v3, float v4);
    virtual void set (float v0, float v1, float v2, float v3, float v4, float v5);
    virtual void set (float v0, float v1, float v2, float v3, float v4, float v5, float v6);
    virtual void set (float v0, float v1, float v2, float v3, float v4, float v5, float v6, float v7);
    virtual void set (float v0, float v1, float v2, float v3, float v4, float v5, float v6, float v7, float v8);
    virtual void set (float v0, float v1, float v2, float v3, float v4, float v5, float v6, float v7, float v8, float v9);

    FX (const FX&) = delete;
    FX& operator= (const FX&) = delete;

    // Written from control threads, read by the audio thread.
    RelaxedAtomic<bool> bypassed { false };
    // Written by the owning container just before prepare().
    float sampleRate = 0.0f;
    // Optional dry/wet blend of this stage; owned.
    std::unique_ptr<Mixer> mixer;

protected:
    // For non-replacing processing: when forced, bypassed or fully dry, copies
    // input to output, calls processBypassed and returns true.
    bool handleBypass (const FXContextNonReplacing& context, bool force);

    // Positional index of the k-th value of a positional setter.
    static constexpr int positionalIndex (int k) noexcept { return k <= 4 ? k : k + 1; }

private:
    void setPositional (std::initializer_list<float> values);
};
