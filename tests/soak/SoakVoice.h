#pragma once

#include <array>
#include <cstdint>
#include <random>

// The soak's well-behaved input: a synthetic sung voice. Phrases of a few
// seconds on a random pitch between 100 and 300 Hz with 5 Hz vibrato, six
// harmonics falling at 1/k, syllables at about 4 per second, a breath of
// noise, and a right channel slightly apart from the left. Peak about 0.35.
class SoakVoice
{
public:
    SoakVoice (double sampleRate, std::uint32_t seed);

    // Writes the next n samples of both channels.
    void render (float* left, float* right, int n) noexcept;

private:
    void startPhrase() noexcept;
    float harmonicsAt (double phase) const noexcept;

    static constexpr int tableSize = 4096;

    double sampleRate;
    std::mt19937 random;
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
    std::array<float, tableSize + 1> table {}; // one period of the harmonics, plus a guard point

    double phase = 0.0, vibratoPhase = 0.0, syllablePhase = 0.0;
    double fundamentalHz = 200.0, syllableHz = 4.0;
    std::int64_t phraseSamplesLeft = 0;
};
