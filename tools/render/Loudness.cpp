/*
 * Wraps libebur128 behind an opaque State so that the header does not include the C library. The
 * constructor opens a handle that measures integrated loudness, loudness range and true peak.
 * add() interleaves each block and holds the last finite sample in place of non-finite ones, and
 * figures() reads the results, leaving empty any it cannot get. normalisationGain turns those
 * figures into one gain, lowered so that the true peak stays at the ceiling.
 */
#include "Loudness.h"

#include <ebur128.h>

#include <cmath>

struct LoudnessMeter::State
{
    ebur128_state* handle = nullptr;
};

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate, bool dualMono)
    : state (std::make_unique<State>()), channels (numChannels), lastFinite ((size_t) juce::jmax (0, numChannels), 0.0f)
{
    // The sample rate is rounded to whole Hz for libebur128. A null handle, for a format it
    // refuses, makes add and figures do nothing.
    state->handle = ebur128_init ((unsigned) channels, (unsigned long) std::lround (sampleRate),
                          EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    // libebur128 maps channel 0 to the left speaker, which is BS.1770's
    // one-channel programme; dual mono counts that channel twice.
    if (state->handle != nullptr && channels == 1 && dualMono)
        ebur128_set_channel (state->handle, 0, EBUR128_DUAL_MONO);
}

LoudnessMeter::~LoudnessMeter()
{
    if (state->handle != nullptr)
        ebur128_destroy (&state->handle);
}

bool LoudnessMeter::isReady() const
{
    return state->handle != nullptr;
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    if (state->handle == nullptr || length <= 0)
        return;
    interleaved.resize ((size_t) length * (size_t) channels);
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch, start);
        auto& held = lastFinite[(size_t) ch];
        for (int i = 0; i < length; ++i)
        {
            if (std::isfinite (samples[i]))
                held = samples[i];
            // lastFinite starts at 0 and is kept between calls, so non-finite samples at the very
            // start of a channel are measured as silence.
            interleaved[(size_t) i * (size_t) channels + (size_t) ch] = held;
        }
    }
    ebur128_add_frames_float (state->handle, interleaved.data(), (size_t) length);
}

LoudnessFigures LoudnessMeter::figures() const
{
    LoudnessFigures result;
    if (state->handle == nullptr)
        return result;
    double value = 0.0;
    if (ebur128_loudness_global (state->handle, &value) == EBUR128_SUCCESS && std::isfinite (value))
    {
        result.integratedLufs = value;
        // The range is read only when an integrated loudness exists, as LoudnessFigures promises.
        if (ebur128_loudness_range (state->handle, &value) == EBUR128_SUCCESS && std::isfinite (value))
            result.rangeLu = value;
    }

    double peak = 0.0;
    for (int ch = 0; ch < channels; ++ch)
        if (ebur128_true_peak (state->handle, (unsigned) ch, &value) == EBUR128_SUCCESS)
            peak = std::max (peak, value);
    // A true peak of exactly 0 on every channel (digital silence) leaves the figure empty instead
    // of giving minus infinity dB.
    if (peak > 0.0)
        result.truePeakDbtp = 20.0 * std::log10 (peak);
    return result;
}

NormalisationGain normalisationGain (const LoudnessFigures& measured, double targetLufs, double ceilingDbtp)
{
    NormalisationGain result;
    if (! measured.integratedLufs)
    {
        result.noLoudness = true;
        return result;
    }

    result.gainDb = targetLufs - *measured.integratedLufs;
    // A plain gain moves the true peak by the same number of dB; no limiter.
    if (measured.truePeakDbtp && *measured.truePeakDbtp + result.gainDb > ceilingDbtp)
    {
        // Example: measured -20 LUFS with a true peak of -3 dBTP, target -14, ceiling -1. The
        // plain 6 dB gain would put the peak at +3, so the gain becomes -1 - (-3) = 2 dB.
        result.gainDb = ceilingDbtp - *measured.truePeakDbtp;
        result.limitedByCeiling = true;
    }
    return result;
}
