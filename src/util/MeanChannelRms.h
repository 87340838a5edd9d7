#pragma once

#include <cmath>
#include <cstddef>

// The mean over the channels of each channel's RMS, the level the compressor's
// RMS detector and the plug-in's meters both use. Callers choose how squares
// are summed, as `addSquare (sum, sample) -> sum` over a running sum of type
// `Sum`; that choice fixes the rounding, and so the exact result, of each caller.
// The mean itself is taken in single precision. Needs channels > 0 and samples > 0.
template <typename Sum, typename ChannelPointer, typename AddSquare>
float meanChannelRms (std::size_t channels, std::size_t samples, ChannelPointer channel, AddSquare addSquare) noexcept
{
    float sumOfChannelRms = 0.0f;
    for (std::size_t ch = 0; ch < channels; ++ch)
    {
        const auto* x = channel (ch);
        Sum sum {};
        for (std::size_t i = 0; i < samples; ++i)
            sum = addSquare (sum, x[i]);
        sumOfChannelRms += (float) std::sqrt (sum / (Sum) samples);
    }
    return sumOfChannelRms / (float) channels;
}
