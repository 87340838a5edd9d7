#pragma once

#include "effects/BPMListener.h"
#include "effects/SingleTapDelay.h"

#include <memory>
#include <vector>

class DryBufferLender;

// Runs a fixed set of delay taps on the same input and outputs their sum
// divided by the sum of the tap gains (no feedback: every tap hears the
// block's input). Parameter i addresses parameter i % 5 of tap i / 5.
// Tap times are in seconds unless a tempo arrives (tempoChanged), which makes
// the time unit a four-beat bar.
class SuperTapDelay : public FX, public BPMListener
{
public:
    SuperTapDelay();
    ~SuperTapDelay() override;

    using FX::set;

    // Setup thread, before adding taps: n empty tap slots (existing taps are deleted).
    void setNumTaps (int n);
    // Setup thread: takes the tap into the first empty slot. With no empty slot
    // it reports on standard error and throws std::logic_error; the caller then keeps the tap.
    void addTap (std::unique_ptr<SingleTapDelay>&& tap);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // audio thread
    void reset() override;

    // audio thread: borrows two scratch buffers from the context's pool.
    void process (const FXContext& context) override;
    // audio thread: the same processing from input to output, with the pool of the last in-place block.
    void process (const FXContextNonReplacing& context) override;
    // audio thread: clears every tap's memory once after processed audio; the audio is left unchanged.
    void processBypassed (const FXContext& context) override;
    void processBypassed (const FXContextNonReplacing& context) override;

    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    int getNumParameters() override { return SingleTapDelay::numParameters * numTaps; }

    // Any thread but the audio thread (rebuilds every tap's delay line).
    void tempoChanged (double bpm) override;

    int getNumTaps() const noexcept { return numTaps; }
    // The tap in a slot, or null for an empty or unknown slot.
    SingleTapDelay* getTap (int index) const noexcept;
    // True while the taps' memories are known to be clear (audio thread).
    bool isCleared() const noexcept { return cleared; }

private:
    void clearTapsOnce() noexcept;
    // audio thread: one tap from the saved input into `output`, by the nested-stage rule.
    static void runTap (SingleTapDelay& tap, const juce::dsp::AudioBlock<float>& input,
                        juce::dsp::AudioBlock<float>& output, const FXContext& context) noexcept;

    int numTaps = 0;
    std::vector<std::unique_ptr<SingleTapDelay>> taps;
    bool cleared = true;
    // The pool of the last in-place block, for the non-replacing form (audio thread).
    DryBufferLender* knownPool = nullptr;
};
