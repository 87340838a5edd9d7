#pragma once

#include "effects/MatchGain.h"
#include "effects/PhraseRider.h"
#include "fx/FXContext.h"
#include "util/RelaxedAtomic.h"

#include <atomic>
#include <cstdint>
#include <optional>

// MATCH and RIDE at run time: the switches, RIDE's target and the two gain
// stages. RIDE rides the chain's input (after Input_Gain). MATCH measures that
// ridden input less Input_Gain, which is the plug-in's input as the host
// delivers it with RIDE's levelling, and brings the chain's output (less
// Output_Gain, before the ceiling) to that loudness: Input_Gain drives the
// chain without changing the output level, Output_Gain trims on top, and
// with both on MATCH keeps what RIDE levelled. Neither adds latency.
//
// A switch on starts the stage from 0 dB; a switch off glides its gain back to
// 0 dB within 100 ms and then leaves the signal alone; a restored state takes
// effect at the next block. Bypassed blocks run neither stage, so their gains
// hold until the chain runs again.
//
// Threads: prepare on the preparing thread (no block running); the audio
// calls on the audio thread under the chain lock, enterChain and then
// leaveChain, every block the chain runs; the rest on any thread.
class LoudnessStages final
{
public:
    // Allocates; the gains in use carry over, their measurements start afresh.
    void prepare (double sampleRate, int maxBlockSize, int channels);

    bool isMatchOn() const noexcept { return matchOn.load(); }
    // Returns whether the setting changed.
    bool setMatch (bool on) noexcept;

    // RIDE's target in LUFS, or none while off.
    std::optional<float> getRideTarget() const noexcept;
    // Clamped to [-30, -10] LUFS, 0.1 steps; none or NaN: off. Returns whether it changed.
    bool setRideTarget (std::optional<float> lufs) noexcept;
    // The target a switch on turns to: the last one in effect (-18.0 at first).
    float getRideSwitchBackLufs() const noexcept { return rideSwitchBack.load(); }

    // The gains in dB at the end of the last block (0 while off); any thread.
    float getMatchGainDb() const noexcept { return matchGain.getGainDb(); }
    float getRideGainDb() const noexcept { return rider.getGainDb(); }

    // audio thread, in place: the block after Input_Gain (inputGainDb),
    // before the chain: rides it, then measures it for the match.
    void enterChain (FXContext& context, float inputGainDb) noexcept;
    // audio thread, in place: the chain's output, Output_Gain (outputGainDb)
    // included, before the ceiling: matches it.
    void leaveChain (FXContext& context, float outputGainDb) noexcept;

private:
    enum class Mode : std::uint8_t { off, on, leaving };

    MatchGain matchGain;
    PhraseRider rider;

    std::atomic<bool> matchOn { false };
    // NaN while off.
    RelaxedAtomic<float> rideTarget { std::numeric_limits<float>::quiet_NaN() };
    RelaxedAtomic<float> rideSwitchBack { PhraseRider::defaultTargetLufs };

    // audio thread; the mode of each stage, followed from the switches once a block.
    Mode matchMode = Mode::off;
    Mode rideMode = Mode::off;
};
