/*
 * Builds the voice from a wavetable made once. The constructor sums six harmonics into one period
 * and scales it to voicePeak. render reads the table with linear interpolation, advances the
 * pitch, vibrato and syllable phases each sample, and starts a new random phrase when the current
 * one runs out.
 */
#include "SoakVoice.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int numHarmonics = 6;
constexpr double vibratoHz = 5.0;
constexpr double vibratoDepth = 0.01;  // +-1 % of the pitch, about a sixth of a semitone
constexpr float voicePeak = 0.3f;      // of the harmonics, at the top of a syllable
constexpr float breathLevel = 0.01f;   // noise, about -40 dB under the voice
constexpr float rightChannelMix = 0.8f; // the right channel: mostly the left, plus its own breath
} // namespace

SoakVoice::SoakVoice (double rate, std::uint32_t seed) : sampleRate (rate), random (seed)
{
    float peak = 0.0f;
    // Runs up to and including tableSize, so the guard point repeats the value at 0 (every sine is
    // zero there) for interpolation past the last index.
    for (int i = 0; i <= tableSize; ++i)
    {
        double sum = 0.0;
        for (int k = 1; k <= numHarmonics; ++k)
            sum += std::sin (twoPi * k * i / tableSize) / k;
        table[(size_t) i] = (float) sum;
        peak = std::max (peak, std::abs ((float) sum));
    }
    for (auto& v : table)
        v *= voicePeak / peak;

    startPhrase();
}

void SoakVoice::startPhrase() noexcept
{
    std::uniform_real_distribution<double> pitch (100.0, 300.0), syllables (3.0, 5.0), seconds (1.0, 4.0);
    fundamentalHz = pitch (random);
    syllableHz = syllables (random);
    phraseSamplesLeft = (std::int64_t) (seconds (random) * sampleRate);
}

float SoakVoice::harmonicsAt (double cycles) const noexcept
{
    // Wraps cycles into one period: 0.25 gives position 1024, index 1024 and fraction 0. index
    // never passes tableSize - 1, so index + 1 reaches at most the guard point.
    const auto position = (cycles - std::floor (cycles)) * tableSize;
    const auto index = (int) position;
    const auto fraction = (float) (position - index);
    return table[(size_t) index] + fraction * (table[(size_t) index + 1] - table[(size_t) index]);
}

void SoakVoice::render (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Counts down per sample. The constructor has already started a phrase, and each time the
        // count runs out a new pitch, syllable rate and length are drawn.
        if (--phraseSamplesLeft <= 0)
            startPhrase();

        const auto vibrato = 1.0 + vibratoDepth * std::sin (twoPi * vibratoPhase);
        phase += fundamentalHz * vibrato / sampleRate;
        phase -= std::floor (phase);
        vibratoPhase += vibratoHz / sampleRate;
        vibratoPhase -= std::floor (vibratoPhase);
        syllablePhase += syllableHz / sampleRate;
        syllablePhase -= std::floor (syllablePhase);

        // Raised-cosine syllables.
        const auto envelope = (float) (0.5 - 0.5 * std::cos (twoPi * syllablePhase));
        const auto voice = envelope * harmonicsAt (phase);
        left[i] = voice + breathLevel * noise (random);
        right[i] = rightChannelMix * voice + breathLevel * noise (random);
    }
}
