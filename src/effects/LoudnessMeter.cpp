/*
 * Cuts the signal into 100 ms K-weighted blocks and, each time one completes, stores its mean
 * square in a 30-slot ring and recomputes momentary loudness from the newest 4 blocks and
 * short-term loudness from all 30. prepare must run before process, and reset zeroes the ring.
 */
#include "effects/LoudnessMeter.h"

#include <algorithm>

void LoudnessMeter::prepare (double sampleRate, int channels)
{
    blocks.prepare (sampleRate, channels);
    reset();
}

void LoudnessMeter::reset() noexcept
{
    blocks.reset();
    std::fill (std::begin (history), std::end (history), 0.0);
    newest = 0;
    completedBlocks = 0;
    momentaryMeanSquare = 0.0;
    momentary = shortTerm = LoudnessBlocks::silenceLufs;
}

void LoudnessMeter::process (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    const auto length = (int) block.getNumSamples();
    for (int start = 0; start < length;)
    {
        // Splits the call at block boundaries so no add runs past the block under way: 512 samples
        // with 100 left in the block go as 100, then the rest.
        const auto count = std::min (length - start, blocks.samplesLeftInBlock());
        if (blocks.add (block, start, count))
            blockCompleted (blocks.completedMeanSquare());
        start += count;
    }
}

void LoudnessMeter::blockCompleted (double meanSquare) noexcept
{
    // Advance first, then write, so `newest` always holds the latest block and age 0 in the loop
    // below is that block.
    newest = (newest + 1) % shortTermBlocks;
    history[newest] = meanSquare;
    ++completedBlocks;

    // Summed afresh each time: 30 additions per 100 ms, and no drift from a running sum.
    double recent = 0.0, all = 0.0;
    for (int age = 0; age < shortTermBlocks; ++age)
    {
        // Adding shortTermBlocks before the modulo keeps the index non-negative: newest 2, age 5
        // gives (2 - 5 + 30) % 30 = 27.
        const auto value = history[(newest - age + shortTermBlocks) % shortTermBlocks];
        all += value;
        if (age < momentaryBlocks)
            recent += value;
    }
    momentaryMeanSquare = recent / momentaryBlocks;
    momentary = LoudnessBlocks::lufsOf (momentaryMeanSquare);
    shortTerm = LoudnessBlocks::lufsOf (all / shortTermBlocks);
}
