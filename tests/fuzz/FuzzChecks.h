#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Invariants the sanitizers cannot see. A broken one aborts, so libFuzzer
// keeps the input as a crash artifact like any other finding.
namespace FuzzChecks
{
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

inline void require (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// A voice-range test signal: 220 Hz sine on the left, cosine on the right, at
// half of full scale, continuing from `startSample` at 48 kHz.
inline void fillTone (juce::AudioBuffer<float>& buffer, int startSample = 0)
{
    constexpr double cyclesPerSample = 220.0 / 48000.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * cyclesPerSample * (startSample + i);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, 0.5f * (float) (ch % 2 == 0 ? std::sin (phase) : std::cos (phase)));
    }
}
} // namespace FuzzChecks
