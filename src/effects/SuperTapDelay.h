#pragma once

#include "effects/BPMListener.h"
#include "effects/SingleTapDelay.h"
#include "effects/TapDelayMemory.h"
#include "util/PublishedPointer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DryBufferLender;

// Runs a fixed set of delay taps on the same input and outputs their sum
// divided by the sum of the tap gains (no feedback: every tap hears the
// block's input). Parameter i addresses parameter i % 5 of tap i / 5.
// Tap times are in seconds unless a tempo arrives (tempoChanged), which makes
// the time unit a four-beat bar.
//
// The stage keeps the input once for all taps, and each tap reads it at its
// own delay. A tap's output for the coming samples depends only on input that
// is already kept, so a tap works ahead of the host in chunks of up to
// `readAheadChunk` samples whatever the host's block size, and the taps' chunk
// boundaries are staggered, so each host block does about the same work. A
// tap's samples are those of the same tap run block by block (low-pass, pitch
// shift and gain on its input, then the delay, then the pan); a change of a
// tap's parameters takes effect at its next chunk. A tap without delay, with a
// mixer or bypassed does not work ahead.
class SuperTapDelay : public FX, public BPMListener, private TapDelayListener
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

    // audio thread (borrows from the context's pool only for taps with a mixer).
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
    // The kept input and tap outputs (inspection while no block runs).
    const TapDelayMemory& getMemory() const noexcept { return *memory.peek(); }

    // Longest run of samples a tap works on at once.
    static constexpr int readAheadChunk = 256;

private:
    // How a tap runs in the current block.
    enum class TapMode : std::uint8_t
    {
        delayed,   // its stages and delay, working ahead by up to its delay
        mixed,     // the same, blended with its input by its mixer: works only on input already kept
        passing,   // bypassed: its input, undelayed
        silent     // a delay longer than the memory keeps (until the memory grows): nothing
    };

    // Where a tap stands (audio thread). Positions count samples since the memory was built.
    struct TapTimeline
    {
        std::int64_t computed = 0;   // the tap's output is known up to here
        std::int64_t inputStart = 0; // first input sample the tap's stages see (the delay line was cleared here)
        int delay = 0;
        TapMode mode = TapMode::delayed;
    };

    void clearTapsOnce() noexcept;
    void tapDelayChanged() override;
    // Builds the memory for the prepared channels and block size and the taps' delays (not the audio thread).
    void rebuildMemory();
    // The same with rebuildLock held.
    void replaceMemory();
    int longestTapDelay() const noexcept;
    // audio thread: every tap starts over at `position`, with an empty delay line.
    void restartTaps (std::int64_t position) noexcept;
    // audio thread: one piece of at most the prepared block size, in place.
    void processPiece (TapDelayMemory& kept, const juce::dsp::AudioBlock<float>& block, const FXContext& context) noexcept;
    TapMode modeOf (SingleTapDelay& tap, int delay, const TapDelayMemory& kept) const noexcept;
    // audio thread: computes tap `index`'s output up to position `upTo`.
    void runTapAhead (size_t index, TapDelayMemory& kept, size_t channels, std::int64_t upTo, const FXContext& context) noexcept;
    // audio thread: the tap's output for `chunk`, which starts at position `start`.
    void renderChunk (SingleTapDelay& tap, const TapTimeline& timeline, TapDelayMemory& kept,
                      juce::dsp::AudioBlock<float> chunk, std::int64_t start, const FXContext& context) noexcept;

    int numTaps = 0;
    std::vector<std::unique_ptr<SingleTapDelay>> taps;
    // The slots holding a tap, in order (filled slots are never emptied).
    std::vector<size_t> presentTaps;
    bool cleared = true;
    // The pool of the last in-place block, for the non-replacing form (audio thread).
    DryBufferLender* knownPool = nullptr;

    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    PublishedPointer<TapDelayMemory> memory { new TapDelayMemory (0, 0, 0, 1, 1) };
    // Serialises memory rebuilds from setter threads.
    std::mutex rebuildLock;
    std::atomic<bool> preparing { false };

    // Audio thread state.
    std::uint64_t memorySeen = 0; // the generation of the memory the timelines refer to
    std::vector<TapTimeline> timelines;
    std::int64_t written = 0; // input samples kept so far
};
