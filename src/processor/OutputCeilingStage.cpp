/*
 * Runs the output ceiling. Control threads pack the switch and a restore count into one atomic
 * word, and the audio thread reads it once per block in follow, which either crossfades to the new
 * mode or jumps to it. The limiter is fed whether on or off: it only listens while off, and limits
 * (or, for a bypassed block, only delays) while on. The crossfade mixes the captured undelayed
 * block with the limiter's output. Latency, gain reduction and tail all read the switch bit, and
 * every setter reports the latency to the owning processor.
 */
#include "processor/OutputCeilingStage.h"

#include "processor/OutputCeiling.h"

#include <algorithm>
#include <cmath>

OutputCeilingStage::OutputCeilingStage (juce::AudioProcessor& o) : owner (o), switchBackDb (OutputCeiling::firstDb)
{
}

void OutputCeilingStage::prepare (double sampleRate, int maxBlockSize, int channels)
{
    limiter.sampleRate = (float) sampleRate;
    limiter.prepare ({ sampleRate, (juce::uint32) std::max (1, maxBlockSize), (juce::uint32) std::max (0, channels) });
    lookAhead = limiter.getLatencySamples();
    preparedRate = sampleRate;

    // The crossfade takes the look-ahead and the fade length in samples; for example, 10 ms at
    // 48000 Hz is 480 samples.
    crossfade.prepare (channels, maxBlockSize, lookAhead.load(), (int) std::lround (fadeSeconds * sampleRate));
    // With streaming cleared, the first block after a preparation jumps to the requested mode
    // instead of fading.
    streaming = false;
    limiterListened = true;
    publishLatency();
}

std::optional<float> OutputCeilingStage::getCeiling() const noexcept
{
    // Acquire pairs with the setters' release, so the ceiling read afterwards belongs to the same
    // switch.
    if ((request.load (std::memory_order_acquire) & onBit) == 0)
        return std::nullopt;
    return limiter.getCeilingDb();
}

std::optional<float> OutputCeilingStage::apply (std::optional<float> dBTP)
{
    const auto ceiling = OutputCeiling::normalise (dBTP);
    if (ceiling.has_value())
    {
        limiter.setCeilingDb (*ceiling);
        switchBackDb = *ceiling;
    }
    return ceiling;
}

bool OutputCeilingStage::setCeiling (std::optional<float> dBTP)
{
    const auto before = getCeiling();
    const auto ceiling = apply (dBTP);
    if (ceiling.has_value())
        request.fetch_or (onBit, std::memory_order_release);
    else
        request.fetch_and (~onBit, std::memory_order_release);
    publishLatency();
    // Compares the optionals, so setting the same value again, or switching off while already off,
    // reports no change.
    return before != ceiling;
}

void OutputCeilingStage::restoreCeiling (std::optional<float> dBTP)
{
    const auto on = apply (dBTP).has_value() ? onBit : 0u;
    // One word, so the audio thread never sees the new count with the old switch.
    auto word = request.load (std::memory_order_relaxed);
    // Keeps the count, adds one restore and replaces the switch bit. Example: word 5 (two
    // restores, on) restored to off becomes 4 + 2 = 6, which is three restores, off.
    while (! request.compare_exchange_weak (word, ((word & ~onBit) + restoreStep) | on, std::memory_order_release,
                                            std::memory_order_relaxed))
    {
    }
    publishLatency();
}

float OutputCeilingStage::getGainReductionDb() const noexcept
{
    return getCeiling().has_value() ? limiter.getGainReductionDb() : 0.0f;
}

int OutputCeilingStage::getLatencySamples() const noexcept
{
    return getCeiling().has_value() ? lookAhead.load() : 0;
}

double OutputCeilingStage::getTailSeconds() const noexcept
{
    const auto rate = preparedRate.load();
    return rate > 0.0 ? getLatencySamples() / rate : 0.0;
}

void OutputCeilingStage::publishLatency()
{
    std::lock_guard<std::mutex> lock (latencyLock);
    owner.setLatencySamples (getLatencySamples());
}

void OutputCeilingStage::follow (std::uint32_t word) noexcept
{
    const bool on = (word & onBit) != 0;
    // Drops the switch bit; for example, word 7 gives 3 restores.
    const auto restores = word / restoreStep;

    // The same restore count while audio already ran means a user's switch, so it fades.
    if (streaming && restores == followedRestores)
    {
        crossfade.fadeTo (on, limiterListened);
        return;
    }

    // No audio ran yet, or a state was restored: the new mode at once. A
    // limiter that only listened holds peaks it never measured, so it starts
    // from silence, as after a preparation.
    if (on && crossfade.isUndelayed())
    {
        limiter.reset();
        crossfade.clearHistory();
    }
    crossfade.jumpTo (on);
    followedRestores = restores;
}

void OutputCeilingStage::process (FXContext& context, bool bypassedBlock) noexcept
{
    const auto capacity = crossfade.getCapacity();
    if (capacity == 0)
        return;

    // Follow runs before streaming is set, so the first block after a preparation still sees
    // streaming false.
    follow (request.load (std::memory_order_acquire));
    streaming = true;

    // The processor's slices are never longer than the prepared block; longer ones run in parts.
    auto& block = context.getOutputBlock();
    const auto total = block.getNumSamples();
    // Example: with a capacity of 512 and 1200 samples, the parts are 512, 512 and 176 samples
    // long.
    for (size_t start = 0; start < total; start += (size_t) capacity)
    {
        auto part = block.getSubBlock (start, std::min ((size_t) capacity, total - start));
        FXContext partContext (part, context.dryPool);
        run (partContext, bypassedBlock);
    }
}

void OutputCeilingStage::run (FXContext& context, bool bypassedBlock) noexcept
{
    const auto& block = context.getOutputBlock();
    // The undelayed signal is captured before the limiter rewrites the block in place.
    crossfade.capture (block);
    if (crossfade.isUndelayed())
    {
        limiter.listen (block);
        limiterListened = true;
    }
    else
    {
        if (bypassedBlock)
            limiter.processDelayOnly (context);
        else
            limiter.process (context);
        limiterListened = false;
    }
    crossfade.mix (block);
}
