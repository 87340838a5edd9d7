#pragma once

#include "util/RelaxedAtomic.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

// The plug-in's output as the host receives it, in the units of delivery
// specifications. Every figure is -200 (LoudnessBlocks::silenceLufs) where
// there is nothing to show: silence, a window not yet begun, no gated block
// since the reset, no sample above 0 since the reset.
struct OutputLoudness
{
    static constexpr float floor = -200.0f;

    float momentaryLufs = floor;  // 400 ms, updated every 100 ms
    float shortTermLufs = floor;  // 3 s, updated every 100 ms
    float integratedLufs = floor; // gated (BS.1770-4), since the reset
    float truePeakDbtp = floor;   // highest 4x-oversampled peak since the reset
};

// Momentary, short-term and integrated loudness and the highest true peak of
// a stream, published for other threads. A reset (from any thread) clears the
// integrated loudness and the true peak; the windows go on.
//
// Threads: prepare while no audio runs (allocates); process on the audio
// thread; requestReset and read on any thread.
class OutputMeter
{
public:
    OutputMeter();
    ~OutputMeter();

    void prepare (double sampleRate, int channels, int maxBlock);

    // Measures the block (channels it lacks count as silent), after following
    // any reset asked for since the last block.
    void process (const juce::dsp::AudioBlock<const float>& block) noexcept;

    void requestReset() noexcept { ++resetsRequested; }
    // The figures of the last block; a reset asked for and not yet followed
    // already shows as cleared.
    OutputLoudness read() const noexcept;

private:
    void clearProgramme() noexcept;
    void publish() noexcept;

    // The measurements (audio thread), kept out of this header, which the
    // processor's users include.
    struct Measures;
    std::unique_ptr<Measures> measures;

    std::atomic<unsigned> resetsRequested { 0 };
    unsigned resetsFollowed = 0; // audio thread
    std::atomic<unsigned> resetsFollowedShared { 0 };

    RelaxedAtomic<float> momentaryLufs { OutputLoudness::floor };
    RelaxedAtomic<float> shortTermLufs { OutputLoudness::floor };
    RelaxedAtomic<float> integratedLufs { OutputLoudness::floor };
    RelaxedAtomic<float> truePeakDbtp { OutputLoudness::floor };
};
