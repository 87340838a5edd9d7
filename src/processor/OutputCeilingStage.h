#pragma once

#include "effects/RTTruePeakLimiter.h"
#include "fx/FXContext.h"
#include "processor/CeilingCrossfade.h"
#include "util/RelaxedAtomic.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

// The output ceiling at run time, after the chain: the true-peak limiter, the
// switch (on or off, the ceiling in dBTP), the value a switch turns it back
// on to, the latency it reports and the crossfade that makes a switch while
// audio plays inaudible. The processor calls it from its hooks; the setting's
// text in the host state is OutputCeiling's.
//
// Off, the block passes untouched and the limiter only listens, so its
// look-ahead is full when the ceiling comes on. A switch by the user fades
// over 10 ms between the undelayed and the limited signal; a restored state,
// the first block after a preparation (no audio ran yet) start in the new
// mode at once. The latency follows the switch at once (the host is told).
//
// Threads: prepare on the preparing thread (no block running); process on
// the audio thread, both under the processor's chain lock; the setters on
// control threads (message, host), never on the audio thread, which only
// reads atomics; the getters on any thread.
class OutputCeilingStage final
{
public:
    // Length of the crossfade of a switch while audio plays.
    static constexpr double fadeSeconds = 0.010;

    // Reports the latency to `owner` (setLatencySamples).
    explicit OutputCeilingStage (juce::AudioProcessor& owner);

    // Allocates. The setting survives; the look-ahead follows the new rate,
    // the latency is reported again, and the next block starts without a fade.
    void prepare (double sampleRate, int maxBlockSize, int channels);
    // audio thread, in place: limits, fades or only listens. A bypassed
    // block is only delayed while on, so the host's compensation still holds.
    void process (FXContext& context, bool bypassedBlock) noexcept;

    // The ceiling in dBTP, or none while off.
    std::optional<float> getCeiling() const noexcept;
    // A user's change (clamped to [-12, 0], 0.1 dB steps; none or NaN: off).
    // Returns whether the setting changed.
    bool setCeiling (std::optional<float> dBTP);
    // A restored state's setting: the next block starts in it without a fade.
    void restoreCeiling (std::optional<float> dBTP);

    // The ceiling a switch turns on to: the last one in effect (-1.0 at first); kept for the instance's life, not in the state.
    float getSwitchBackDb() const noexcept { return switchBackDb.load(); }
    // Largest gain reduction of the last block in dB; 0 while off.
    float getGainReductionDb() const noexcept;
    // The look-ahead while on, 0 while off: the reported latency in samples.
    int getLatencySamples() const noexcept;
    // The same in seconds, which the output's tail grows by.
    double getTailSeconds() const noexcept;

private:
    // The request the audio thread follows: bit 0 on, the rest counts restores.
    static constexpr std::uint32_t onBit = 1u;
    static constexpr std::uint32_t restoreStep = 2u;

    std::optional<float> apply (std::optional<float> dBTP);
    // Control threads: tells the owner the latency; serialised by latencyLock.
    void publishLatency();
    // audio thread: one block of at most the prepared size.
    void run (FXContext& context, bool bypassedBlock) noexcept;
    // audio thread: the mode the request asks for, faded or at once.
    void follow (std::uint32_t request) noexcept;

    juce::AudioProcessor& owner;
    // Prepared whether on or off, so switching never allocates.
    RTTruePeakLimiter limiter;
    CeilingCrossfade crossfade;

    // Written by control threads, read by the audio thread once per block.
    std::atomic<std::uint32_t> request { 0 };
    RelaxedAtomic<float> switchBackDb;
    // The limiter's look-ahead and the rate it was prepared at; written while preparing.
    RelaxedAtomic<int> lookAhead { 0 };
    RelaxedAtomic<double> preparedRate { 0.0 };
    // Serialises the control threads' latency reports; never taken by the audio thread.
    std::mutex latencyLock;

    // audio thread (and preparation), under the chain lock.
    // A block ran since the last preparation, so a switch is heard.
    bool streaming = false;
    // The restore count last followed.
    std::uint32_t followedRestores = 0;
    // The limiter only listened in the last block, so its gain starts from unity.
    bool limiterListened = true;
};
