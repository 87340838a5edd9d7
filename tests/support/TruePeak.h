#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <vector>

// True peak of a buffer, as a BS.1770 true-peak meter reads it (libebur128:
// four times oversampled below 96 kHz, twice from there up), in dBTP over all
// channels, from sample `first` on.
namespace TruePeak
{
inline double measureDb (const juce::AudioBuffer<float>& buffer, double sampleRate, int first = 0)
{
    const auto channels = buffer.getNumChannels();
    const auto frames = std::max (0, buffer.getNumSamples() - first);
    auto* state = ebur128_init ((unsigned) channels, (unsigned long) std::lround (sampleRate), EBUR128_MODE_TRUE_PEAK);
    if (state == nullptr || frames == 0)
    {
        ebur128_destroy (&state);
        return -HUGE_VAL;
    }

    std::vector<float> interleaved ((size_t) channels * (size_t) frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            interleaved[(size_t) (i * channels + ch)] = buffer.getSample (ch, first + i);
    ebur128_add_frames_float (state, interleaved.data(), (size_t) frames);

    double peak = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        double value = 0.0;
        if (ebur128_true_peak (state, (unsigned) ch, &value) == EBUR128_SUCCESS)
            peak = std::max (peak, value);
    }
    ebur128_destroy (&state);
    return 20.0 * std::log10 (peak);
}
} // namespace TruePeak
