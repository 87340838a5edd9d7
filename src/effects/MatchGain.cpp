/*
 * Pairs each 100 ms input block with the output block that completes at the same point, through a
 * small ring of pending input mean squares. Each counted pair goes into the history, and the
 * input-to-output ratio over it becomes the glide's target. measureInput must come before apply
 * for every audio block, so the input block is already pending when its output block completes.
 * Blocks the gate rejects, or whose output mean square is not finite, hold the gain and never
 * enter the history.
 */
#include "effects/MatchGain.h"

#include <algorithm>
#include <cmath>

void MatchGain::prepare (double sampleRate, int maxBlockSize, int channels)
{
    inputBlocks.prepare (sampleRate, channels);
    outputBlocks.prepare (sampleRate, channels);
    // Blocks one call can complete, plus slack for calls that straddle.
    pending.assign ((size_t) (std::max (maxBlockSize, 1) / inputBlocks.getBlockLength() + 2), 0.0);
    glide.prepare (sampleRate, maxDbPerSecond);
    reset();
}

void MatchGain::reset (double gainDbNow) noexcept
{
    inputBlocks.reset();
    outputBlocks.reset();
    pendingFirst = pendingCount = 0;
    gate.reset();
    newest = counted = 0;
    // The starting gain is clamped to the same range as every target, and gainDb is published at
    // once so getGainDb shows it before the next block.
    glide.reset (std::clamp (gainDbNow, -rangeDb, rangeDb));
    gainDb = (float) glide.getDb();
}

bool MatchGain::leave (const juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto there = glide.leave (output, leaveSeconds);
    gainDb = (float) glide.getDb();
    if (there)
        reset();
    return there;
}

void MatchGain::measureInput (const juce::dsp::AudioBlock<const float>& input, float trimDb) noexcept
{
    const auto length = (int) input.getNumSamples();
    const auto capacity = (int) pending.size();
    for (int start = 0; start < length;)
    {
        const auto count = std::min (length - start, inputBlocks.samplesLeftInBlock());
        if (inputBlocks.add (input, start, count) && capacity > 0)
        {
            // A caller that skips apply() loses the oldest, never the newest.
            if (pendingCount == capacity)
            {
                pendingFirst = (pendingFirst + 1) % capacity;
                --pendingCount;
            }
            // Trim taken out as a power factor: trimDb 6 multiplies the mean square by 10^-0.6,
            // about 0.25.
            pending[(size_t) ((pendingFirst + pendingCount) % capacity)] = inputBlocks.completedMeanSquare() * std::pow (10.0, -0.1 * (double) trimDb);
            ++pendingCount;
        }
        start += count;
    }
}

void MatchGain::apply (const juce::dsp::AudioBlock<float>& output, float trimDb) noexcept
{
    glide.stopLeaving();
    const auto length = (int) output.getNumSamples();
    for (int start = 0; start < length;)
    {
        const auto count = std::min (length - start, outputBlocks.samplesLeftInBlock());
        // Measured before the gain, so the gain never measures itself.
        const auto completed = outputBlocks.add (output, start, count);
        glide.apply (output, start, count);
        if (completed)
            blockCompleted (takePendingInput(), outputBlocks.completedMeanSquare() * std::pow (10.0, -0.1 * (double) trimDb));
        start += count;
    }
    gainDb = (float) glide.getDb();
}

double MatchGain::takePendingInput() noexcept
{
    // An input block that never came counts as a pause.
    if (pendingCount == 0)
        return 0.0;
    const auto value = pending[(size_t) pendingFirst];
    // Ring advance; pending.size() is not zero here because a value was only stored when capacity
    // > 0.
    pendingFirst = (pendingFirst + 1) % (int) pending.size();
    --pendingCount;
    return value;
}

double MatchGain::ratioDb (int blocks) const noexcept
{
    double in = 0.0, out = 0.0;
    for (int age = 0; age < blocks; ++age)
    {
        const auto index = (newest - age + windowBlocks) % windowBlocks;
        in += inputHistory[index];
        out += outputHistory[index];
    }
    // A silent output asks for the most gain the range allows.
    if (! (out > 0.0))
        return rangeDb;
    // For example, in 2.0 and out 0.5 give 10 * log10(4), about +6.02 dB.
    return 10.0 * std::log10 (in / out);
}

void MatchGain::blockCompleted (double inputMeanSquare, double outputMeanSquare) noexcept
{
    // The finite check keeps a NaN or infinite output out of the history.
    const auto counts = gate.admit (inputMeanSquare) && std::isfinite (outputMeanSquare);
    glide.hold (! counts);
    if (! counts)
        return;

    newest = (newest + 1) % windowBlocks;
    inputHistory[newest] = inputMeanSquare;
    outputHistory[newest] = outputMeanSquare;
    counted = std::min (counted + 1, windowBlocks);

    auto ratio = ratioDb (counted);
    // Only with more than recentBlocks counted can the recent part differ from the whole. With 30
    // counted at 0 dB and the last 4 at +5 dB, counted drops to 2 and the target follows those 2.
    if (counted > recentBlocks && std::abs (ratioDb (recentBlocks) - ratio) > restartLu)
    {
        counted = restartBlocks;
        ratio = ratioDb (counted);
    }
    glide.setTarget (std::clamp (ratio, -rangeDb, rangeDb));
}
