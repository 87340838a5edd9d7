#include "LoudnessNormaliser.h"

#include "WavStreams.h"
#include "effects/RTTruePeakLimiter.h"

#include <cmath>

namespace
{
// Passes end once the written file is this close to the target (LU)...
constexpr double passTolerance = 0.05;
// ...and it counts as having reached the target this close (LU).
constexpr double targetTolerance = 0.3;
// A bound on the passes: each one corrects most of the previous one's error.
constexpr int maximumPasses = 4;
// Limiting never pushes the gain further than this past the plain gain (dB):
// a target so far out of reach is reported as missed, not chased.
constexpr double maximumExtraGain = 24.0;
// The limiter holds ceilings down to this (dBTP).
constexpr double lowestLimiterCeiling = RTTruePeakLimiter::minimumCeilingDb;

struct Pass
{
    bool ok = false;
    bool interrupted = false;
    LoudnessFigures loudness;
    LevelMeter levels;
    float largestReductionDb = 0.0f;
};

// The processed audio times `gain`, through `limiter` when there is one
// (its look-ahead compensated), written to `output` and measured on the way.
Pass writePass (juce::AudioFormatReader& reader, const juce::File& output, const RenderOptions& options, float gain,
                RTTruePeakLimiter* limiter, const std::function<void (double)>& progress, const std::atomic<bool>* stop)
{
    Pass pass;
    const auto channels = (int) reader.numChannels;
    auto writer = createWavWriter (output, reader.sampleRate, channels, options.floatOutput ? 32 : 24);
    if (writer == nullptr)
        return pass;

    LoudnessMeter meter (channels, reader.sampleRate, options.dualMono);
    const auto latency = limiter != nullptr ? limiter->getLatencySamples() : 0;
    if (limiter != nullptr)
        limiter->reset();
    const auto inputLength = reader.lengthInSamples;
    const auto processedLength = inputLength + latency;
    juce::AudioBuffer<float> block (channels, options.blockSize);
    for (juce::int64 position = 0; position < processedLength; position += options.blockSize)
    {
        if (stop != nullptr && stop->load (std::memory_order_relaxed))
        {
            pass.interrupted = true;
            return pass;
        }

        const auto length = (int) juce::jmin ((juce::int64) options.blockSize, processedLength - position);
        block.setSize (channels, length, false, false, true);
        block.clear();
        if (position < inputLength)
            reader.read (&block, 0, (int) juce::jmin ((juce::int64) length, inputLength - position), position, true, channels > 1);
        block.applyGain (0, length, gain);
        if (limiter != nullptr)
        {
            juce::dsp::AudioBlock<float> audio (block);
            limiter->process (FXContext (audio, nullptr));
            pass.largestReductionDb = juce::jmax (pass.largestReductionDb, limiter->getGainReductionDb());
        }

        const auto dropped = leadingSamplesToDrop (position, length, latency);
        pass.levels.add (block, dropped, length - dropped);
        meter.add (block, dropped, length - dropped);
        if (! writer->writeFromAudioSampleBuffer (block, dropped, length - dropped))
            return pass;
        if (progress)
            progress ((double) position / (double) processedLength);
    }
    pass.loudness = meter.figures();
    pass.ok = true;
    return pass;
}

NormalisedFile failed (const juce::String& error)
{
    NormalisedFile result;
    result.error = error;
    return result;
}

NormalisedFile fromPass (Pass& pass, const juce::File& output)
{
    NormalisedFile result;
    result.ok = pass.ok;
    result.interrupted = pass.interrupted;
    if (! pass.ok && ! pass.interrupted)
        result.error = "writing " + output.getFullPathName() + " failed (disk full?)";
    result.loudness = pass.loudness;
    result.levels = pass.levels;
    return result;
}
} // namespace

NormalisedFile normaliseFile (const juce::File& processed, const juce::File& output, const RenderOptions& options,
                              const LoudnessFigures& measured, const std::function<void (double)>& progress,
                              const std::atomic<bool>* stop)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (processed));
    if (reader == nullptr)
        return failed ("cannot read back the processed audio in " + processed.getParentDirectory().getFullPathName());

    const auto target = *options.loudnessTarget, ceiling = options.truePeakCeiling;
    const auto plain = normalisationGain (measured, target, ceiling);
    const bool limit = options.limiter && ! plain.noLoudness && ceiling >= lowestLimiterCeiling
                    && (plain.limitedByCeiling || options.outputCeiling.has_value());

    if (! limit)
    {
        auto pass = writePass (*reader, output, options, (float) juce::Decibels::decibelsToGain (plain.gainDb, -1000.0), nullptr, progress, stop);
        auto result = fromPass (pass, output);
        result.normalisation = { target, ceiling, plain, std::nullopt, 1, ! plain.limitedByCeiling && ! plain.noLoudness };
        return result;
    }

    RTTruePeakLimiter limiter;
    limiter.sampleRate = (float) reader->sampleRate;
    limiter.prepare ({ reader->sampleRate, (juce::uint32) options.blockSize, reader->numChannels });

    // Loudness rises with the gain more slowly the more the limiter works, so
    // each next gain follows the slope seen between the last two passes.
    const auto unlimitedGain = target - *measured.integratedLufs;
    auto gainDb = unlimitedGain;
    auto limiterCeiling = ceiling;
    std::optional<std::pair<double, double>> previous; // gain, loudness of the pass before
    Pass pass;
    int passes = 0;
    while (true)
    {
        ++passes;
        limiter.setCeilingDb ((float) limiterCeiling);
        const auto passStart = 1.0 - std::pow (0.5, passes - 1);
        pass = writePass (*reader, output, options, (float) juce::Decibels::decibelsToGain (gainDb, -1000.0), &limiter,
                          [&] (double fraction) { if (progress) progress (passStart + std::pow (0.5, passes) * fraction); }, stop);
        if (! pass.ok || ! pass.loudness.integratedLufs || passes == maximumPasses)
            break;

        const auto loudness = *pass.loudness.integratedLufs;
        const auto error = target - loudness;
        // The limiter's true peak and libebur128's may differ by a little: the
        // written file is what counts, so an excess lowers the limiter's ceiling.
        const auto excess = pass.loudness.truePeakDbtp ? *pass.loudness.truePeakDbtp - ceiling : 0.0;
        if (std::abs (error) <= passTolerance && excess <= 0.0)
            break;

        auto slope = 1.0;
        if (previous && std::abs (gainDb - previous->first) > 1e-6)
            slope = juce::jlimit (0.2, 1.0, (loudness - previous->second) / (gainDb - previous->first));
        previous = std::pair { gainDb, loudness };
        gainDb = juce::jmin (gainDb + error / slope, unlimitedGain + maximumExtraGain);
        if (excess > 0.0)
            limiterCeiling = juce::jmax (lowestLimiterCeiling, limiterCeiling - excess);
    }

    auto result = fromPass (pass, output);
    const auto& written = pass.loudness;
    const bool reached = written.integratedLufs && std::abs (*written.integratedLufs - target) <= targetTolerance
                      && (! written.truePeakDbtp || *written.truePeakDbtp <= ceiling);
    result.normalisation = { target, ceiling, { gainDb, false, false }, (double) pass.largestReductionDb, passes, reached };
    return result;
}
