#pragma once

#include "effects/SuperTapDelay.h"

#include <array>
#include <cmath>
#include <memory>

// The delay taps of the doubler and the echo: time (s), pitch (semitones),
// gain (dB), low-pass cutoff (Hz, <= 0 for none), pan (-1 left .. +1 right).
struct VocalTap
{
    float time, pitch, gainDb, cutoff, pan;
};

namespace VocalTaps
{
// Echo: eighth notes at 120 BPM, each darker and quieter, spread slightly.
inline constexpr std::array<VocalTap, 6> echo { {
    { 0.25f, 0.0f, -10.0f, 1100.0f, -0.14f },
    { 0.375f, 0.0f, -10.0f, 1500.0f, 0.14f },
    { 0.5f, 0.0f, -16.0f, 1500.0f, 0.1f },
    { 0.625f, 0.0f, -16.0f, 1000.0f, -0.1f },
    { 0.75f, 0.0f, -20.0f, 700.0f, 0.0f },
    { 0.875f, 0.0f, -26.1f, 500.0f, 0.0f },
} };

// Doubler: four short times, each used twice with a small opposite detune.
inline constexpr std::array<VocalTap, 8> doubler { {
    { 0.0094f, 0.03f, -7.3f, -1.0f, -0.1f },
    { 0.016f, -0.03f, -12.1f, -1.0f, 0.107f },
    { 0.0237f, -0.06f, -6.1f, -1.0f, 0.107f },
    { 0.021f, 0.06f, -13.3f, -1.0f, -0.1f },
    { 0.0094f, 0.09f, -5.9f, -1.0f, -0.14f },
    { 0.016f, -0.09f, -12.1f, -1.0f, 0.157f },
    { 0.0237f, 0.12f, -6.0f, -1.0f, 0.157f },
    { 0.021f, -0.12f, -11.9f, -1.0f, -0.14f },
} };

// Tap gain as the delays receive it: computed in single precision.
inline float linearGain (float decibels) noexcept
{
    return std::pow (10.0f, decibels / 20.0f);
}

// Gives the delay one slot per tap and fills them; message thread (allocates).
template <size_t N>
void addTo (SuperTapDelay& delay, const std::array<VocalTap, N>& taps)
{
    delay.setNumTaps ((int) N);
    for (const auto& tap : taps)
        delay.addTap (std::make_unique<SingleTapDelay> (tap.time, tap.pitch, linearGain (tap.gainDb), tap.cutoff, tap.pan));
}
} // namespace VocalTaps
