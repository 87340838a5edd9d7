#pragma once

#include "effects/MatchGain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// With MATCH or RIDE on, the processor hears the start of the input once
// before the render, its output thrown away, so that the loudness stages'
// gains have settled when the file begins, as in a host where the plug-in has
// been playing. Switched on at the first sample, MATCH would start from 0 dB
// and glide at 6 dB per second: a preset 15 LU louder than its input would
// leave the first two seconds up to 15 dB too loud, and a short file several
// LU louder than its input. Silence as long as the plug-in's tail follows,
// so that the pre-roll's echoes and reverb have died away when the render
// starts; the stages' gates pass over silence, so their gains hold through it.
namespace LoudnessPreroll
{
// MATCH needs 7 s to go from 0 dB anywhere in its range: its 3 s window (30
// blocks of 100 ms) filled, then 24 dB at 6 dB per second.
inline constexpr double matchSettleSeconds = MatchGain::windowBlocks * 0.1 + MatchGain::rangeDb / MatchGain::maxDbPerSecond;
// The input heard first; the rest of it leaves room for pauses.
inline constexpr double seconds = matchSettleSeconds + 4.0;

// Fills the first `length` samples of the buffer with the input from `position` on.
using Reader = std::function<void (juce::AudioBuffer<float>& block, int length, juce::int64 position)>;

// Plays `seconds` of the input (from its start, again from the start while it
// is shorter), then `silence` samples, in blocks of `blockSize`; the output is
// dropped. Returns false when `stop` was set.
bool run (juce::AudioProcessor& processor, double sampleRate, int channels, int blockSize, juce::int64 inputLength,
          juce::int64 silence, const Reader& read, const std::atomic<bool>* stop);
} // namespace LoudnessPreroll
