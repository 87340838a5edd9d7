#pragma once

#include "effects/GainGlide.h"
#include "effects/LoudnessBlocks.h"
#include "effects/LoudnessGate.h"
#include "util/RelaxedAtomic.h"

#include <juce_dsp/juce_dsp.h>

// A gain before a processing chain that brings each phrase to a target
// loudness, as a vocal rider does: quiet and loud takes leave at the same
// level. The input is K-weighted and measured in 100 ms blocks; the gain aims
// at the target minus the loudness of the last 600 ms of phrases (blocks the
// gate holds, pauses and tails, are left out and hold the gain), within
// +-12 dB, moving at most 24 dB per second. 600 ms spans a few syllables, so
// the gain levels phrases and syllable groups within about a second of a
// change, yet stays constant on a held note: a steady tone's 100 ms blocks all
// measure the same, so the gain does not move with the waveform and adds no
// distortion. Measuring before the gain (feed-forward) means the gain never
// chases itself; it adds no latency.
//
// A phrase after a pause meets the gain the pause held. When its first 100 ms
// with that gain would already be more than 3 LU over the target (a shout after
// a whisper), the measurement starts again from that block and, for the
// first 300 ms of the phrase, the gain falls at up to 240 dB per second: the
// loud start is brought down within about 200 ms instead of a second, so
// the gain held for the quiet phrase does not drive the chain into clipping.
// A quiet phrase after a loud one rises at the usual speed.
//
// Threads: prepare while no audio runs; reset and process on the audio thread
// (no allocation, lock or wait); the target and the gain on any thread.
class PhraseRider
{
public:
    static constexpr double rangeDb = 12.0;
    static constexpr double maxDbPerSecond = 24.0;
    static constexpr int windowBlocks = 6; // 600 ms
    // A pause: at least this many held blocks in a row.
    static constexpr int pauseBlocks = 3;
    // The fast fall at the start of a phrase that comes in too loud.
    static constexpr double loudStartLu = 3.0;
    static constexpr int fastFallBlocks = 3;
    static constexpr double fastFallDbPerSecond = 240.0;
    static constexpr float defaultTargetLufs = -18.0f;
    static constexpr float minimumTargetLufs = -30.0f;
    static constexpr float maximumTargetLufs = -10.0f;

    void prepare (double sampleRate, int maxBlockSize, int channels);
    // Forgets what it measured; the gain starts again from `gainDbNow`
    // (0 dB unless a gain in use should carry over, as through a re-preparation).
    void reset (double gainDbNow = 0.0) noexcept;
    // audio thread, in place: measures the block and applies the gain to it.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // any thread; clamped to [-30, -10] LUFS; NaN leaves the target as it was.
    void setTargetLufs (float lufs) noexcept;
    float getTargetLufs() const noexcept { return targetLufs.load(); }
    // Seconds a switch off takes to bring the gain back to 0 dB.
    static constexpr double leaveSeconds = 0.1;
    // audio thread, in place, instead of the above when switched off: no
    // measuring; the gain glides to 0 dB within leaveSeconds (no step), and
    // once there the stage starts afresh. Returns whether it is at 0 dB.
    bool leave (const juce::dsp::AudioBlock<float>& block) noexcept;

    // The gain in dB at the end of the last block; any thread.
    float getGainDb() const noexcept { return gainDb.load(); }

private:
    void blockCompleted (double meanSquare) noexcept;

    LoudnessBlocks blocks;
    LoudnessGate gate;
    // The counted blocks' mean squares, newest at `newest`; `counted` of them valid.
    double history[windowBlocks] = {};
    int newest = 0, counted = 0;
    // Held blocks in a row up to the last one; counted blocks since the last pause.
    int heldInARow = 0, intoPhrase = 0;
    // This phrase came in too loud: the gain may fall fast for its first blocks.
    bool fastFall = false;
    GainGlide glide;
    RelaxedAtomic<float> targetLufs { defaultTargetLufs };
    RelaxedAtomic<float> gainDb { 0.0f };
};
