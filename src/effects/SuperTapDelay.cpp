#include "effects/SuperTapDelay.h"

#include "fx/Mixer.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

namespace
{
// Quarter notes in the bar that one time unit spans, times 60 s per minute.
constexpr double secondsPerBarAtOneBpm = 4.0 * 60.0;
} // namespace

SuperTapDelay::SuperTapDelay() = default;
SuperTapDelay::~SuperTapDelay() = default;

void SuperTapDelay::setNumTaps (int n)
{
    numTaps = juce::jmax (0, n);
    taps.clear();
    taps.resize ((size_t) numTaps);
    presentTaps.clear();
    presentTaps.reserve ((size_t) numTaps);
    timelines.assign ((size_t) numTaps, TapTimeline {});
    rebuildMemory();
}

void SuperTapDelay::addTap (std::unique_ptr<SingleTapDelay>&& tap)
{
    for (auto& slot : taps)
    {
        if (slot == nullptr)
        {
            slot = std::move (tap);
            slot->delayOutside (*this);
            presentTaps.push_back ((size_t) (&slot - taps.data()));
            return;
        }
    }

    std::cerr << "Delays OOB at " << numTaps << " delays" << std::endl;
    throw std::logic_error ("Not enough delays for SuperTapDelay");
}

SingleTapDelay* SuperTapDelay::getTap (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numTaps) ? taps[(size_t) index].get() : nullptr;
}

void SuperTapDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    preparing = true;
    for (auto& tap : taps)
    {
        if (tap == nullptr)
            continue;
        tap->sampleRate = (float) spec.sampleRate;
        tap->prepare (spec);
    }
    preparing = false;
    rebuildMemory();
    cleared = true;
}

int SuperTapDelay::longestTapDelay() const noexcept
{
    int longest = 0;
    for (const auto& tap : taps)
        if (tap != nullptr)
            longest = juce::jmax (longest, tap->getDelaySamples());
    return longest;
}

void SuperTapDelay::rebuildMemory()
{
    const std::lock_guard<std::mutex> lock (rebuildLock);
    replaceMemory();
}

void SuperTapDelay::replaceMemory()
{
    const auto longestBlock = (int) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize);
    memory.replace (new TapDelayMemory (spec.numChannels, taps.size(), longestTapDelay(), longestBlock, readAheadChunk));
}

void SuperTapDelay::tapDelayChanged()
{
    if (preparing)
        return;
    // A longer delay than the memory keeps needs a new memory (every tap then
    // starts over with an empty line, as the changed tap does anyway).
    const std::lock_guard<std::mutex> lock (rebuildLock);
    if (longestTapDelay() > memory.peek()->getLongestDelay())
        replaceMemory();
}

void SuperTapDelay::reset()
{
    for (auto& tap : taps)
        if (tap != nullptr)
            tap->reset();
    restartTaps (written);
}

void SuperTapDelay::restartTaps (std::int64_t position) noexcept
{
    for (auto& timeline : timelines)
    {
        timeline.computed = position;
        timeline.inputStart = position;
    }
}

void SuperTapDelay::process (const FXContext& context)
{
    knownPool = context.dryPool;
    const auto& block = context.getOutputBlock();

    auto& kept = *memory.acquire();
    if (kept.getGeneration() != memorySeen)
    {
        // A new memory is clear: every tap starts over.
        memorySeen = kept.getGeneration();
        written = 0;
        restartTaps (0);
    }

    if (context.isBypassed)
    {
        // Every tap passes its input: the block times the number of taps, over the gain sum.
        float gainSum = 0.0f;
        int count = 0;
        const juce::dsp::AudioBlock<float> input (block);
        for (auto& tap : taps)
        {
            if (tap == nullptr)
                continue;
            if (count++ > 0)
                block.add (input);
            gainSum += tap->getGain();
        }
        if (count == 0)
            block.clear();
        else if (gainSum > 0.0f)
            block.multiplyBy (1.0f / gainSum);
    }
    else
    {
        // The memory is sized for the prepared block: longer blocks go in pieces.
        const auto piece = (size_t) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize);
        for (size_t start = 0; start < block.getNumSamples(); start += piece)
            processPiece (kept, block.getSubBlock (start, juce::jmin (piece, block.getNumSamples() - start)), context);
    }

    memory.release();
    cleared = false;
}

SuperTapDelay::TapMode SuperTapDelay::modeOf (SingleTapDelay& tap, int delay, const TapDelayMemory& kept) const noexcept
{
    // The nested-stage rule: a bypassed tap, or one whose mixer is fully dry, passes its input.
    if (tap.mixer != nullptr)
        tap.mixer->mix = tap.mixer->targetMix;
    if (tap.bypassed || (tap.mixer != nullptr && tap.mixer->mix <= 0.0f))
        return TapMode::passing;
    if (delay > kept.getLongestDelay())
        return TapMode::silent;
    return tap.mixer != nullptr ? TapMode::mixed : TapMode::delayed;
}

void SuperTapDelay::processPiece (TapDelayMemory& kept, const juce::dsp::AudioBlock<float>& block, const FXContext& context) noexcept
{
    const auto samples = block.getNumSamples();
    const auto channels = juce::jmin (block.getNumChannels(), kept.getNumChannels());
    if (samples == 0 || channels == 0)
        return;

    // The input, kept once for every tap (channels the block lacks as silence).
    const auto start = written;
    for (size_t ch = 0; ch < kept.getNumChannels(); ++ch)
    {
        if (ch < channels)
            kept.writeInput (ch, start, block.getChannelPointer (ch), samples);
        else
            kept.clearInput (ch, start, samples);
    }
    written = start + (std::int64_t) samples;

    float gainSum = 0.0f;
    for (const auto index : presentTaps)
    {
        auto& tap = *taps[index];
        auto& timeline = timelines[index];
        const auto mode = modeOf (tap, tap.getAppliedDelaySamples(), kept);
        const auto delay = mode == TapMode::passing ? 0 : tap.getAppliedDelaySamples();
        if (mode != timeline.mode || delay != timeline.delay)
        {
            // A new delay, or a tap leaving or joining the bypass: its line starts empty here.
            timeline = { start, start, delay, mode };
        }
        runTapAhead (index, kept, channels, written, context);
        gainSum += tap.getGain(); // bypassed taps count too
    }

    if (presentTaps.empty())
    {
        block.getSubsetChannelBlock (0, channels).clear(); // no taps: the sum of nothing
        return;
    }

    // The taps' outputs in tap order, over the gain sum when it is positive.
    const auto factor = gainSum > 0.0f ? 1.0f / gainSum : 1.0f;
    for (size_t ch = 0; ch < channels; ++ch)
        kept.sumOutputs (presentTaps, ch, start, block.getChannelPointer (ch), samples, factor);
}

void SuperTapDelay::runTapAhead (size_t index, TapDelayMemory& kept, size_t channels, std::int64_t upTo, const FXContext& context) noexcept
{
    auto& timeline = timelines[index];
    auto& tap = *taps[index];

    // How far ahead the tap can work: its output at position p needs the input at p - delay.
    const auto ahead = timeline.mode == TapMode::delayed ? (std::int64_t) timeline.delay : 0;
    // Each tap ends its chunks at its own phase of the chunk length, so the
    // taps' chunks fall in different host blocks.
    const auto phase = (std::int64_t) ((size_t) readAheadChunk * index / juce::jmax ((size_t) 1, taps.size()));

    while (timeline.computed < upTo)
    {
        const auto from = timeline.computed;
        const auto intoChunk = ((from - phase) % readAheadChunk + readAheadChunk) % readAheadChunk;
        const auto to = juce::jmin (from + readAheadChunk - intoChunk, upTo + ahead);
        auto chunk = kept.getChunk ((size_t) (to - from)).getSubsetChannelBlock (0, channels);

        renderChunk (tap, timeline, kept, chunk, from, context);

        for (size_t ch = 0; ch < channels; ++ch)
            kept.writeOutput (index, ch, from, chunk.getChannelPointer (ch), chunk.getNumSamples());
        timeline.computed = to;
    }
}

void SuperTapDelay::renderChunk (SingleTapDelay& tap, const TapTimeline& timeline, TapDelayMemory& kept,
                                 juce::dsp::AudioBlock<float> chunk, std::int64_t start, const FXContext& context) noexcept
{
    const auto length = chunk.getNumSamples();
    const auto readInput = [&] (size_t offset, std::int64_t position) {
        for (size_t ch = 0; ch < chunk.getNumChannels(); ++ch)
            kept.readInput (ch, position, chunk.getChannelPointer (ch) + offset, length - offset);
    };

    switch (timeline.mode)
    {
        case TapMode::passing:
            readInput (0, start);
            return;
        case TapMode::silent:
            chunk.clear();
            return;
        case TapMode::delayed:
        case TapMode::mixed:
            break;
    }

    const FXContext whole (chunk, context.dryPool);
    if (timeline.mode == TapMode::mixed)
    {
        readInput (0, start); // the mixer's dry signal is the tap's input
        tap.mixer->pushDry (whole);
    }

    // Until the line has filled since it was last emptied, the tap outputs
    // silence; its stages see only the input from then on.
    const auto filled = timeline.inputStart + timeline.delay;
    const auto silent = (size_t) juce::jlimit ((std::int64_t) 0, (std::int64_t) length, filled - start);
    if (silent > 0)
        chunk.getSubBlock (0, silent).clear();
    if (silent < length)
    {
        readInput (silent, start + (std::int64_t) silent - timeline.delay);
        auto heard = chunk.getSubBlock (silent);
        tap.processBeforeDelay (FXContext (heard, context.dryPool));
    }
    tap.processAfterDelay (whole);

    if (timeline.mode == TapMode::mixed)
        tap.mixer->mixWet (whole);
}

void SuperTapDelay::process (const FXContextNonReplacing& context)
{
    if (handleBypass (context, knownPool == nullptr))
        return;

    const auto& in = context.getInputBlock();
    const auto& out = context.getOutputBlock();
    const auto channels = juce::jmin (in.getNumChannels(), out.getNumChannels());
    const auto samples = juce::jmin (in.getNumSamples(), out.getNumSamples());
    auto common = out.getSubsetChannelBlock (0, channels).getSubBlock (0, samples);
    common.copyFrom (in.getSubsetChannelBlock (0, channels).getSubBlock (0, samples));
    process (FXContext (common, knownPool));
}

void SuperTapDelay::clearTapsOnce() noexcept
{
    if (cleared)
        return;
    for (auto& tap : taps)
        if (tap != nullptr)
            tap->clearMemory();
    restartTaps (written);
    cleared = true;
}

void SuperTapDelay::processBypassed (const FXContext& context)
{
    clearTapsOnce();
    FX::processBypassed (context);
}

void SuperTapDelay::processBypassed (const FXContextNonReplacing& context)
{
    clearTapsOnce();
    FX::processBypassed (context);
}

void SuperTapDelay::setParameter (int index, float value)
{
    if (index < 0)
        return;
    if (auto* tap = getTap (index / SingleTapDelay::numParameters))
        tap->setParameter (index % SingleTapDelay::numParameters, value);
}

float SuperTapDelay::getParameter (int index)
{
    if (index < 0)
        return 0.0f;
    if (auto* tap = getTap (index / SingleTapDelay::numParameters))
        return tap->getParameter (index % SingleTapDelay::numParameters);
    return 0.0f;
}

void SuperTapDelay::tempoChanged (double bpm)
{
    if (! (bpm > 0.0) || ! std::isfinite (bpm))
        return;

    const auto secondsPerUnit = (float) (secondsPerBarAtOneBpm / bpm);
    for (auto& tap : taps)
    {
        if (tap == nullptr)
            continue;
        tap->setTimeUnit (secondsPerUnit);
        tap->setDelayTime (tap->getDelayTime());
    }
}
