/*
 * Splits a block into bands at the given crossovers, passes each band through a pair of filters
 * and its own compressor, and sums the bands back into the block. setBands builds the filters and
 * compressors and must run before prepare, which hands the spec and sample rate to each of them.
 * The in-place process borrows two scratch buffers from the context's pool. The non-replacing
 * process reuses the pool last seen by the in-place one.
 */
#include "effects/MultibandCompressor.h"

#include "fx/NestedStage.h"
#include "effects/ScratchPair.h"

namespace
{
// Band compressor construction values: a fast, gentle (1:0.3) compressor with
// a 2 dB knee and a 0 dB threshold that its owner retunes per band.
constexpr float bandThresholdDb = 0.0f;
constexpr float bandSlope = 0.3f;
constexpr float bandAttackSeconds = 0.001f;
constexpr float bandReleaseSeconds = 0.003f;
constexpr float bandKneeDb = 2.0f;
} // namespace

MultibandCompressor::MultibandCompressor() = default;
MultibandCompressor::~MultibandCompressor() = default;

void MultibandCompressor::setBands (const std::vector<float>& crossoverFrequencies)
{
    crossovers = crossoverFrequencies;
    // N crossovers give N + 1 bands, so an empty list gives one band.
    numBands = (int) crossovers.size() + 1;
    bands.clear();
    compressors.clear();

    for (int band = 0; band < numBands; ++band)
    {
        auto highPass = std::make_unique<LinkwitzRiley4th> (true);
        auto lowPass = std::make_unique<LinkwitzRiley4th> (false);
        // Band i's first filter takes crossover i - 1 and its second filter takes crossover i,
        // with the outer edges at both ends. For crossovers {200, 2000}, band 1 gets 200 and 2000.
        highPass->setParameter (0, band == 0 ? lowestEdgeHz : crossovers[(size_t) band - 1]);
        lowPass->setParameter (0, band == numBands - 1 ? highestEdgeHz : crossovers[(size_t) band]);
        bands.push_back ({ std::move (highPass), std::move (lowPass) });
    }

    // Marks the lowest band's first filter and the highest band's second filter bypassed; with a
    // single band, both of its filters are marked.
    bands.front()[0]->bypassed = true;
    bands.back()[1]->bypassed = true;

    // One compressor per band, all built from the same construction values.
    for (int band = 0; band < numBands; ++band)
        compressors.push_back (std::make_unique<RTCompressor> (bandThresholdDb, bandSlope, bandAttackSeconds,
                                                               bandReleaseSeconds, bandKneeDb, 0.0f, 0.0f,
                                                               RTCompressor::DetectorMode::Rms));
}

void MultibandCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (size_t band = 0; band < bands.size(); ++band)
    {
        // Indexes compressors by the bands' count; setBands keeps the two lists the same size. The
        // sample rate field is set before each prepare call.
        for (FX* element : { (FX*) bands[band][0].get(), (FX*) bands[band][1].get(), (FX*) compressors[band].get() })
        {
            element->sampleRate = (float) spec.sampleRate;
            element->prepare (spec);
        }
    }
}

void MultibandCompressor::reset()
{
    for (size_t band = 0; band < bands.size(); ++band)
    {
        bands[band][0]->reset();
        bands[band][1]->reset();
        compressors[band]->reset();
    }
}

void MultibandCompressor::process (const FXContext& context)
{
    // Kept for the non-replacing process, which has no pool of its own; while this is still null,
    // that path bypasses.
    knownPool = context.dryPool;
    const auto& block = context.getOutputBlock();

    // Without bands there is nothing to split: the audio passes unchanged.
    if (numBands == 0)
        return;

    ScratchPair scratch (context.dryPool, block.getNumChannels(), block.getNumSamples());
    // Without scratch memory the block passes unchanged.
    if (! scratch.isValid())
        return;

    auto& copy = scratch.first;
    auto& bandSignal = scratch.second;
    // Any channels or samples beyond the scratch's size are left as they were.
    auto target = block.getSubsetChannelBlock (0, copy.getNumChannels()).getSubBlock (0, copy.getNumSamples());

    copy.copyFrom (target);
    // The dry signal now lives in copy, and target is cleared so the loop can sum the bands into
    // it.
    target.clear();

    for (size_t band = 0; band < bands.size(); ++band)
    {
        // Every band starts from the untouched copy. The first filter writes it into bandSignal,
        // then the second filter and the compressor work in place on bandSignal.
        runNestedStage (*bands[band][0], FXContextNonReplacing (copy, bandSignal));
        FXContext bandContext (bandSignal, context.dryPool);
        runNestedStage (*bands[band][1], bandContext);
        runNestedStage (*compressors[band], bandContext);
        target.add (bandSignal);
    }
}

void MultibandCompressor::process (const FXContextNonReplacing& context)
{
    // Bypasses when no in-place call has supplied a pool yet, or when there are no bands.
    if (handleBypass (context, knownPool == nullptr || numBands == 0))
        return;

    const auto& in = context.getInputBlock();
    auto out = context.getOutputBlock();
    const auto channels = juce::jmin (in.getNumChannels(), out.getNumChannels());
    const auto samples = juce::jmin (in.getNumSamples(), out.getNumSamples());
    auto common = out.getSubsetChannelBlock (0, channels).getSubBlock (0, samples);
    // Copies the input over the channels and samples both blocks share, then runs the in-place
    // path on that region.
    common.copyFrom (in.getSubsetChannelBlock (0, channels).getSubBlock (0, samples));
    process (FXContext (common, knownPool));
}

void MultibandCompressor::processBypassed (const FXContext& context)
{
    for (auto& pair : bands)
    {
        // Only the band filters, not the compressors, receive the bypassed block before the base
        // handling.
        pair[0]->processBypassed (context);
        pair[1]->processBypassed (context);
    }
    FX::processBypassed (context);
}

void MultibandCompressor::processBypassed (const FXContextNonReplacing& context)
{
    for (auto& pair : bands)
    {
        // Same as the in-place overload, for the non-replacing context.
        pair[0]->processBypassed (context);
        pair[1]->processBypassed (context);
    }
    FX::processBypassed (context);
}
