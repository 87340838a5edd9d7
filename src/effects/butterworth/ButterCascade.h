#pragma once

#include "effects/butterworth/ButterTypes.h"

#include <cstddef>

namespace Filter::Butter
{
// Section histories are clamped to +-historyLimit (NaN to 0) whenever a pass
// stores them, so a filter recovers by itself from a runaway or a bad design.
// 1e5 is +100 dB re full scale: above a +20 dB input gain (+20 dB), the
// chained equaliser boosts (about +30 dB) and the inner section peaks of
// high-order designs (up to +31 dB for an order-16 band-stop), with margin
// to spare, so legitimate signal never reaches it and no block boundary clicks.
constexpr double historyLimit = 1.0e5;

// The section loop, once per instruction set: runs samples through a cascade
// of second-order sections in double precision, float in and out. Input and
// output may be the same memory.
struct CascadeKernels
{
    // One channel: `states` holds the channel's section histories.
    void (*runMono) (const Biquad* sections, int numStages, BiquadState* states,
                     const float* input, float* output, size_t length) noexcept;

    // Two channels in lockstep, side by side in vector registers.
    void (*runStereo) (const Biquad* sections, int numStages, BiquadState* leftStates, BiquadState* rightStates,
                       const float* leftInput, const float* rightInput, float* leftOutput, float* rightOutput,
                       size_t length) noexcept;
};

// The fastest section loop this processor runs: AVX2 (four doubles per
// operation, two sections on two channels) where present, else the baseline
// (SSE2 on x86-64). Chosen once; every choice gives the same bits.
const CascadeKernels& cascadeKernels() noexcept;

namespace baseline
{
extern const CascadeKernels kernels;
}

namespace avx2
{
extern const CascadeKernels kernels;
}
} // namespace Filter::Butter
