/*
 * Runs the soak. makeSchedule lays out voice, silence and burst steps from a fixed seed, and
 * runSoak walks those steps in blocks of random size. For each block it renders the same SoakVoice
 * into both buffers, then silences the soaked buffer or overwrites it with BurstWriter, and both
 * processors run with identical automation. Each output sample then updates running totals in the
 * SoakReport: non-finite counts, peaks measured from the last burst, and 100 ms level windows that
 * are compared once the last burst is far enough back. After every silence step the soaked chain
 * is scanned for denormals.
 */
#include "SoakRun.h"

#include "AllocationCounter.h"
#include "SoakVoice.h"
#include "StateScan.h"
#include "processor/Processor.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 512;
constexpr int numChannels = 2;

// Truncates toward zero: samplesIn (1.375) is 66000 samples and samplesIn (2.975) is 142800.
constexpr std::int64_t samplesIn (double seconds) { return (std::int64_t) (seconds * sampleRate); }

constexpr double minimumAudioSeconds = 600.0;
// Allocations in the first second are left out of the report; level windows in that second are
// still compared.
constexpr std::int64_t warmUpSamples = samplesIn (1.0);
// A burst's loudness may ring on for just under a second: through the doubler
// (up to 23.7 ms and a 100 ms pitch-shifter memory) into the echo (taps up to
// 0.875 s). So: one second plus one block.
constexpr std::int64_t recoverySamples = samplesIn (1.0) + maxBlockSize;
// Every tail of a burst has died by then: the recovery second, the reverb's
// response (66002 frames, 1.375 s at 48 kHz) and the compressors' release
// (at most 0.3 s time constant, so 0.6 s is two of them) on top.
constexpr std::int64_t settledSamples = samplesIn (1.0 + 1.375 + 0.6);
constexpr int windowSamples = 4800; // 100 ms level windows
// Windows quieter than this count as silent in the level comparison.
constexpr double levelFloorDb = -60.0;
// Half the minimum, so that lastBurst + recoverySamples and lastBurst + settledSamples cannot
// overflow before the first burst, yet still fall below every position.
constexpr std::int64_t longAgo = std::numeric_limits<std::int64_t>::min() / 2;

enum class Segment
{
    voice,
    silence,
    // the bursts:
    notANumber,
    positiveInfinity,
    negativeInfinity,
    scatteredNonFinite,
    denormals,
    fullScaleSquare
};

constexpr bool isBurst (Segment s) noexcept { return s != Segment::voice && s != Segment::silence; }

struct Step
{
    Segment kind;
    std::int64_t length; // samples
};

// Episodes of singing, each ended by a burst; every fifth burst is followed
// by silence (and a denormal scan). At the end every kind of burst in a row,
// silence, a last scan, and singing again.
std::vector<Step> makeSchedule (std::mt19937& random)
{
    std::uniform_real_distribution<double> voiceSeconds (4.0, 9.0), burstSeconds (0.0, 0.25);
    // The casts need the burst enumerators to run without a gap from notANumber to
    // fullScaleSquare; a new burst kind must sit inside that range or it is never drawn.
    std::uniform_int_distribution<int> burstKind ((int) Segment::notANumber, (int) Segment::fullScaleSquare);
    constexpr int episodesPerSilence = 5;
    constexpr double silenceSeconds = 3.0;

    std::vector<Step> steps { { Segment::voice, warmUpSamples } };
    std::int64_t total = warmUpSamples;
    const auto add = [&] (Segment kind, std::int64_t length) {
        // Every step is at least one sample long, so a burst drawn at 0 s still writes one sample
        // and still counts as a burst.
        steps.push_back ({ kind, std::max<std::int64_t> (1, length) });
        total += steps.back().length;
    };

    // The ending below: seven bursts of 0.2 s, 4 s of silence, 4 s of singing.
    constexpr double endingSeconds = 7 * 0.2 + 4.0 + 4.0;
    // Stops once adding the fixed ending would reach 600 s, so the total always ends at least
    // minimumAudioSeconds. The ending is 451200 samples, so episodes go on while total is below
    // 28348800.
    for (int episode = 1; total + samplesIn (endingSeconds) < samplesIn (minimumAudioSeconds); ++episode)
    {
        add (Segment::voice, samplesIn (voiceSeconds (random)));
        add ((Segment) burstKind (random), samplesIn (burstSeconds (random)));
        // Episodes 5, 10, 15 and so on get 3 s of silence, and runSoak scans for denormals after
        // each silence step.
        if (episode % episodesPerSilence == 0)
            add (Segment::silence, samplesIn (silenceSeconds));
    }

    // Every burst kind runs once, back to back (denormals twice), so the silence scan that follows
    // sees the state they leave together.
    for (auto kind : { Segment::denormals, Segment::fullScaleSquare, Segment::notANumber, Segment::scatteredNonFinite,
                       Segment::positiveInfinity, Segment::negativeInfinity, Segment::denormals })
        add (kind, samplesIn (0.2));
    add (Segment::silence, samplesIn (4.0));
    add (Segment::voice, samplesIn (4.0));
    return steps;
}

// Writes a burst over the soaked processor's input; flags the non-finite samples.
class BurstWriter
{
public:
    // Has its own generator, so burst content never shifts the block sizes or automation drawn in
    // runSoak.
    explicit BurstWriter (std::uint32_t seed) : random (seed) {}

    // A new burst: a new square-wave period (about 50 Hz to 5 kHz).
    void start()
    {
        // The period is counted in samples: at 48 kHz a period of 10 is 4800 Hz and a period of
        // 1000 is 48 Hz.
        squarePeriod = std::uniform_int_distribution<int> (10, 1000) (random);
        squarePhase = 0;
    }

    void write (Segment kind, float* left, float* right, int n)
    {
        constexpr float inf = std::numeric_limits<float>::infinity();
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        constexpr float scatterProbability = 0.02f;

        for (int i = 0; i < n; ++i)
        {
            switch (kind)
            {
                case Segment::notANumber: left[i] = right[i] = nan; break;
                case Segment::positiveInfinity: left[i] = inf; break; // the right channel keeps singing
                case Segment::negativeInfinity: left[i] = right[i] = -inf; break;
                case Segment::scatteredNonFinite:
                    // Each channel on its own replaces about 2 % of its samples with NaN or an
                    // infinity; the other samples keep the voice underneath.
                    if (unit (random) < scatterProbability)
                        left[i] = pickNonFinite();
                    if (unit (random) < scatterProbability)
                        right[i] = pickNonFinite();
                    break;
                case Segment::denormals:
                    left[i] = randomDenormal();
                    right[i] = randomDenormal();
                    break;
                case Segment::fullScaleSquare:
                    // High for the first half of each period and low for the rest. With period
                    // 100, samples 0 to 49 are +1 and 50 to 99 are -1; an odd period of 11 gives 5
                    // high and 6 low.
                    left[i] = (squarePhase++ % squarePeriod) < squarePeriod / 2 ? 1.0f : -1.0f;
                    right[i] = -left[i];
                    break;
                case Segment::voice:
                case Segment::silence: break;
            }
        }
    }

private:
    float pickNonFinite()
    {
        constexpr float choices[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() };
        return choices[std::uniform_int_distribution<int> (0, 2) (random)];
    }

    // Exponent bits 0, mantissa not 0: between about 1.4e-45 and 1.2e-38, either sign.
    float randomDenormal()
    {
        // Draws the mantissa from 1 to 2^23 - 1, leaves the exponent bits zero and sets the sign
        // bit half the time; memcpy turns the bits into a float.
        const auto bits = std::uniform_int_distribution<std::uint32_t> (1, (1u << 23) - 1) (random)
                        | (unit (random) < 0.5f ? 0x80000000u : 0u);
        float value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    std::mt19937 random;
    std::uniform_real_distribution<float> unit { 0.0f, 1.0f };
    int squarePeriod = 100;
    std::int64_t squarePhase = 0;
};

double levelDb (double sumOfSquares, int samples)
{
    const auto meanSquare = sumOfSquares / samples;
    // The 1e-30 keeps log10 away from zero on a silent window. An infinite sum gives +inf, so that
    // window's difference is infinite.
    return std::max (levelFloorDb, 10.0 * std::log10 (meanSquare + 1.0e-30));
}

std::string at (std::int64_t position, const std::string& what)
{
    // Shows the position in seconds with one decimal: 5923200 samples becomes "at 123.4 s: "
    // followed by what.
    return "at " + juce::String ((double) position / sampleRate, 1).toStdString() + " s: " + what;
}
} // namespace

SoakReport runSoak()
{
    SoakReport report;
    // This generator supplies the schedule, block sizes and automation, always drawn in the same
    // order, so the run is repeatable.
    std::mt19937 random (20240611);
    const auto schedule = makeSchedule (random);
    SoakVoice voice (sampleRate, 7);
    BurstWriter bursts (99);

    Processor soaked, reference;
    soaked.prepareToPlay (sampleRate, maxBlockSize);
    reference.prepareToPlay (sampleRate, maxBlockSize);
    const auto& soakedParameters = soaked.getParameters();
    const auto& referenceParameters = reference.getParameters();

    juce::AudioBuffer<float> soakedBuffer (numChannels, maxBlockSize), referenceBuffer (numChannels, maxBlockSize);
    juce::MidiBuffer midi;
    std::uniform_int_distribution<int> blockSizes (1, maxBlockSize);
    std::uniform_real_distribution<float> automation (0.0f, 1.0f);

    std::int64_t position = 0, lastBurst = longAgo;
    double soakedWindowSum = 0.0, referenceWindowSum = 0.0;
    int windowFill = 0;

    const auto started = std::chrono::steady_clock::now();

    for (const auto& step : schedule)
    {
        const bool burst = isBurst (step.kind);
        if (burst)
        {
            bursts.start();
            ++report.bursts;
        }

        for (std::int64_t left = step.length; left > 0;)
        {
            // A block never crosses a step boundary: with 300 samples left and a draw of 512, the
            // block is 300 samples.
            const auto n = (int) std::min<std::int64_t> (left, blockSizes (random));
            left -= n;

            auto* soakedLeft = soakedBuffer.getWritePointer (0);
            auto* soakedRight = soakedBuffer.getWritePointer (1);
            // The voice renders every block, during silence and bursts too, so its phrases keep
            // running. The reference copies it only on voice steps and gets zeros otherwise.
            voice.render (soakedLeft, soakedRight, n);
            for (int ch = 0; ch < numChannels; ++ch)
            {
                if (step.kind == Segment::voice)
                    referenceBuffer.copyFrom (ch, 0, soakedBuffer, ch, 0, n);
                else
                    referenceBuffer.clear (ch, 0, n);
            }
            if (step.kind == Segment::silence)
                soakedBuffer.clear (0, n);

            if (burst)
                bursts.write (step.kind, soakedLeft, soakedRight, n);

            // These wrap the preallocated buffers at the block's length. They are built before the
            // counting scope opens.
            juce::AudioBuffer<float> soakedBlock (soakedBuffer.getArrayOfWritePointers(), numChannels, n);
            juce::AudioBuffer<float> referenceBlock (referenceBuffer.getArrayOfWritePointers(), numChannels, n);
            {
                // The host's automation arrives on the audio thread, as VST3 and LV2 deliver it.
                ScopedAllocationCounter counter;
                // Parameter i gets the same value in both processors, so their automation never
                // differs.
                for (int i = 0; i < soakedParameters.size(); ++i)
                {
                    const auto value = automation (random);
                    soakedParameters[i]->setValue (value);
                    referenceParameters[i]->setValue (value);
                }
                soaked.processBlock (soakedBlock, midi);
                reference.processBlock (referenceBlock, midi);
                // position still holds the block's start here, so counting begins with the first
                // block that starts at or after one second.
                if (position >= warmUpSamples)
                    report.allocations += counter.getCount();
            }

            if (! std::isfinite (soaked.getInputLevel()) || ! std::isfinite (soaked.getOutputLevel()))
                ++report.nonFiniteMeterReadings;

            for (int i = 0; i < n; ++i, ++position)
            {
                // Set on every burst sample, so when the step ends lastBurst holds the burst's
                // last sample.
                if (burst)
                    lastBurst = position;

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    const auto x = soakedBuffer.getSample (ch, i);
                    const auto r = referenceBuffer.getSample (ch, i);

                    if (std::isfinite (r))
                        report.referencePeak = std::max (report.referencePeak, std::abs (r));
                    else
                        ++report.referenceNonFiniteSamples;

                    if (! std::isfinite (x))
                    {
                        // Only the first non-finite sample records its time and scans the chain;
                        // later ones only add to the count.
                        if (report.nonFiniteOutputSamples++ == 0)
                        {
                            report.firstNonFiniteOutputSecond = (double) position / sampleRate;
                            report.nonFiniteStages = StateScan::stagesHolding (StateScan::Suspect::nonFinite, soaked.getChain(), numChannels);
                        }
                    }
                    else if (position > lastBurst + recoverySamples && std::abs (x) > report.peakAfterRecovery)
                    {
                        // Only finite samples more than recoverySamples past the last burst sample
                        // count toward this peak.
                        report.peakAfterRecovery = std::abs (x);
                        report.peakAfterRecoverySecond = (double) position / sampleRate;
                    }

                    // One non-finite sample makes the whole window's sum infinite, so that window
                    // cannot fall within the tolerance.
                    soakedWindowSum += std::isfinite (x) ? (double) x * x : std::numeric_limits<double>::infinity();
                    referenceWindowSum += (double) r * r;
                }

                if (++windowFill == windowSamples)
                {
                    // Windows run over absolute positions across blocks and steps: the window that
                    // ends at position 4799 starts at 0.
                    const auto windowStart = position + 1 - windowSamples;
                    // A window is compared only if it starts at least settledSamples (142800)
                    // after the last burst sample. Windows that overlap a tail are dropped but
                    // still reset below.
                    if (windowStart >= lastBurst + settledSamples)
                    {
                        const auto difference = std::abs (levelDb (soakedWindowSum, numChannels * windowSamples)
                                                          - levelDb (referenceWindowSum, numChannels * windowSamples));
                        ++report.comparedWindows;
                        // Written as a negation so that a NaN difference (two infinite levels)
                        // also counts as worse. It is stored as 999 dB so the test fails on it.
                        if (! (difference <= report.worstLevelDifferenceDb))
                        {
                            report.worstLevelDifferenceDb = std::isnan (difference) ? 999.0 : difference;
                            report.worstLevelDifferenceSecond = (double) windowStart / sampleRate;
                        }
                    }
                    soakedWindowSum = referenceWindowSum = 0.0;
                    windowFill = 0;
                }
            }
        }

        // Runs after the silence step's last block, once the chain has had the whole silence to
        // decay.
        if (step.kind == Segment::silence)
        {
            ++report.denormalScans;
            for (const auto& stage : StateScan::stagesHolding (StateScan::Suspect::denormal, soaked.getChain(), numChannels))
                report.denormalFindings.push_back (at (position, stage));
        }
    }

    report.secondsOfAudio = (double) position / sampleRate;
    report.secondsTaken = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    return report;
}
