/*
 * Measures each block before applying the gain to it: process cuts host blocks at the meter's
 * block boundaries, and each completed block goes to blockCompleted. There the gate decides
 * whether the block counts, and the glide gets a new aim from the mean of the last counted blocks.
 * leave replaces process while switched off, and prepare must run first and ends with a reset.
 */
#include "effects/PhraseRider.h"

#include <algorithm>
#include <cmath>

void PhraseRider::prepare (double sampleRate, int /*maxBlockSize*/, int channels)
{
    blocks.prepare (sampleRate, channels);
    glide.prepare (sampleRate, maxDbPerSecond);
    reset();
}

void PhraseRider::reset (double gainDbNow) noexcept
{
    blocks.reset();
    gate.reset();
    newest = counted = 0;
    heldInARow = intoPhrase = 0;
    fastFall = false;
    glide.reset (std::clamp (gainDbNow, -rangeDb, rangeDb));
    gainDb = (float) glide.getDb();
}

bool PhraseRider::leave (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto there = glide.leave (block, leaveSeconds);
    gainDb = (float) glide.getDb();
    if (there)
        reset();
    return there;
}

void PhraseRider::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    glide.stopLeaving();
    const auto length = (int) block.getNumSamples();
    for (int start = 0; start < length;)
    {
        // Each piece ends at a meter boundary, so a completed block retargets the glide before the
        // later samples get their gain.
        const auto count = std::min (length - start, blocks.samplesLeftInBlock());
        // Measured before the gain, so the gain never measures itself.
        const auto completed = blocks.add (block, start, count);
        glide.apply (block, start, count);
        if (completed)
            blockCompleted (blocks.completedMeanSquare());
        start += count;
    }
    gainDb = (float) glide.getDb();
}

void PhraseRider::setTargetLufs (float lufs) noexcept
{
    if (! std::isnan (lufs))
        targetLufs = std::clamp (lufs, minimumTargetLufs, maximumTargetLufs);
}

void PhraseRider::blockCompleted (double meanSquare) noexcept
{
    const auto counts = gate.admit (meanSquare);
    glide.hold (! counts);
    if (! counts)
    {
        ++heldInARow;
        return;
    }
    // After 3 or more held blocks in a row this block starts a phrase and intoPhrase becomes 1;
    // after only 2 the count continues.
    intoPhrase = heldInARow >= pauseBlocks ? 1 : intoPhrase + 1;
    heldInARow = 0;

    const auto target = (double) targetLufs.load();
    if (intoPhrase == 1)
    {
        // The block's loudness plus the held gain is how loud the block leaves the stage.
        fastFall = LoudnessBlocks::lufsOf (meanSquare) + glide.getDb() > target + loudStartLu;
        if (fastFall)
            counted = 0; // the phrase before says nothing about this one
    }
    fastFall = fastFall && intoPhrase <= fastFallBlocks;

    newest = (newest + 1) % windowBlocks;
    history[newest] = meanSquare;
    counted = std::min (counted + 1, windowBlocks);
    double sum = 0.0;
    // Mean squares are averaged before the conversion to LUFS, so a loud block weighs in by its
    // power.
    for (int age = 0; age < counted; ++age)
        sum += history[(newest - age + windowBlocks) % windowBlocks];
    const auto loudness = LoudnessBlocks::lufsOf (sum / counted);
    // A target of -18 with a loudness of -24 gives +6 dB; a loudness of -40 gives +22, which is
    // clamped to +12.
    const auto aim = std::clamp (target - loudness, -rangeDb, rangeDb);
    glide.setTarget (aim);
    if (fastFall && aim < glide.getDb())
        glide.setSpeed (fastFallDbPerSecond);
    else
        glide.resume();
}
