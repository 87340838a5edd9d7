#include "effects/SuperTapDelay.h"

#include "fx/NestedStage.h"
#include "effects/ScratchPair.h"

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
}

void SuperTapDelay::addTap (std::unique_ptr<SingleTapDelay>&& tap)
{
    for (auto& slot : taps)
    {
        if (slot == nullptr)
        {
            slot = std::move (tap);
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

void SuperTapDelay::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto& tap : taps)
    {
        if (tap == nullptr)
            continue;
        tap->sampleRate = (float) spec.sampleRate;
        tap->prepare (spec);
    }
    cleared = true;
}

void SuperTapDelay::reset()
{
    for (auto& tap : taps)
        if (tap != nullptr)
            tap->reset();
}

void SuperTapDelay::process (const FXContext& context)
{
    knownPool = context.dryPool;
    const auto& block = context.getOutputBlock();

    ScratchPair scratch (context.dryPool, block.getNumChannels(), block.getNumSamples());
    if (! scratch.isValid())
        return;

    // The block keeps the running sum: the first tap writes into it, every
    // later one into the second scratch buffer, added in tap order. Every tap
    // reads the saved input.
    auto& input = scratch.first;
    auto& tapOutput = scratch.second;
    auto sum = block.getSubsetChannelBlock (0, input.getNumChannels()).getSubBlock (0, input.getNumSamples());
    input.copyFrom (sum);

    float gainSum = 0.0f;
    bool first = true;
    for (auto& tap : taps)
    {
        if (tap == nullptr)
            continue;
        runTap (*tap, input, first ? sum : tapOutput, context);
        if (! first)
            sum.add (tapOutput);
        first = false;
        gainSum += tap->getGain(); // bypassed taps count too
    }

    if (first)
        sum.clear(); // no taps: the sum of nothing
    else if (gainSum > 0.0f)
        sum.multiplyBy (1.0f / gainSum);
    cleared = false;
}

void SuperTapDelay::runTap (SingleTapDelay& tap, const juce::dsp::AudioBlock<float>& input,
                            juce::dsp::AudioBlock<float>& output, const FXContext& context) noexcept
{
    if (tap.mixer != nullptr)
    {
        // A mixer blends in place, from a dry copy of the block it is given.
        output.copyFrom (input);
        FXContext tapContext (output, context.dryPool);
        tapContext.isBypassed = context.isBypassed;
        runNestedStage (tap, tapContext);
        return;
    }

    FXContextNonReplacing tapContext (input, output);
    tapContext.isBypassed = context.isBypassed;
    runNestedStage (tap, tapContext); // a bypassed tap passes its input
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
