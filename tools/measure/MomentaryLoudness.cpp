/*
 * Feeds a buffer to libebur128 in 100 ms chunks, interleaving the channels frame by frame as the
 * library expects. After each chunk it reads the momentary or short-term loudness, giving one
 * value per complete chunk.
 */
#include "MomentaryLoudness.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

std::vector<double> loudnessEvery100ms (const juce::AudioBuffer<float>& audio, double sampleRate, LoudnessWindow window)
{
    const auto channels = audio.getNumChannels();
    const auto mode = window == LoudnessWindow::momentary ? EBUR128_MODE_M : EBUR128_MODE_S;
    // The sample rate is rounded to whole hertz for the library. If init fails, an empty vector is
    // returned.
    auto* state = ebur128_init ((unsigned) channels, (unsigned long) std::lround (sampleRate), mode);
    if (state == nullptr)
        return {};

    // At 48 kHz a chunk is 4800 frames. A buffer of 10,000 samples gives two values, and its last
    // 400 samples are never fed to the meter.
    const auto step = (int) std::lround (0.1 * sampleRate);
    std::vector<double> values;
    std::vector<float> interleaved ((size_t) (step * channels));
    for (int start = 0; start + step <= audio.getNumSamples(); start += step)
    {
        for (int i = 0; i < step; ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t) (i * channels + ch)] = audio.getSample (ch, start + i);
        ebur128_add_frames_float (state, interleaved.data(), (size_t) step);
        double value = -std::numeric_limits<double>::infinity();
        if (window == LoudnessWindow::momentary)
            ebur128_loudness_momentary (state, &value);
        else
            ebur128_loudness_shortterm (state, &value);
        values.push_back (value);
    }
    // The state is freed only after the loop, once all values have been read.
    ebur128_destroy (&state);
    return values;
}
