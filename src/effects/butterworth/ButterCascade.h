#pragma once

#include "effects/butterworth/ButterTypes.h"

#include <cstddef>

namespace Filter::Butter
{
// The section loop: runs samples through a cascade of second-order sections
// in double precision, float in and out. Input and output may be the same
// memory. Two channels run side by side in one vector register.
struct Cascade
{
    // One channel: `states` holds the channel's section histories.
    static void runMono (const Biquad* sections, int numStages, BiquadState* states,
                         const float* input, float* output, size_t length) noexcept;

    // Two channels in lockstep.
    static void runStereo (const Biquad* sections, int numStages, BiquadState* leftStates, BiquadState* rightStates,
                           const float* leftInput, const float* rightInput, float* leftOutput, float* rightOutput,
                           size_t length) noexcept;
};
} // namespace Filter::Butter
