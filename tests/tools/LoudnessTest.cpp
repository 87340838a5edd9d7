#include "Loudness.h"
#include "OfflineRenderer.h"
#include "RenderReport.h"
#include "RenderTestFiles.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace RenderTestFiles;

namespace
{
// A 1 kHz sine whose peak is `peakDbfs` on every channel, fed in odd-sized blocks.
LoudnessFigures measureSine (int channels, double rate, double seconds, double peakDbfs, bool dualMono = false)
{
    LoudnessMeter meter (channels, rate, dualMono);
    const auto amplitude = std::pow (10.0, peakDbfs / 20.0);
    const auto total = (int) std::lround (rate * seconds);
    juce::AudioBuffer<float> block (channels, 1001);
    for (int start = 0; start < total; start += block.getNumSamples())
    {
        const auto length = std::min (block.getNumSamples(), total - start);
        TestSignals::fillSinePrecise (block, 1000.0, rate, amplitude, start); // only `length` samples are measured
        meter.add (block, length);
    }
    return meter.figures();
}

juce::File resultFolder()
{
    return juce::File (FEROLUNE_TEST_OUTPUT_DIR);
}

// The written file measured afresh by libebur128.
LoudnessFigures measureFile (const juce::File& file, bool dualMono = false)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    const auto written = read (file);
    LoudnessMeter meter (written.getNumChannels(), reader->sampleRate, dualMono);
    meter.add (written, written.getNumSamples());
    return meter.figures();
}

// The one record of the JSON report of a single render.
juce::var reportRecord (const RenderOptions& options, const RenderResult& result)
{
    FileOutcome outcome;
    outcome.job = { options.input, options.output, false };
    outcome.status = FileOutcome::Status::ok;
    outcome.summary = result.summary;
    return juce::JSON::parse (reportText (options, { outcome }, 0))["files"][0];
}

// A spoken recording like a podcaster's (peak -6 dBFS, quieter than the
// target) through each preset, brought to -16 LUFS at -1 dBTP: read as a
// one-channel programme and as dual mono, the written file is at the target
// within 0.3 LU and under the ceiling, and the summary and report say so.
void expectPresetsReachPodcastLoudness (const juce::StringArray& presets)
{
    TempFolder t;
    writeSpokenVoice (t / "talk.wav", -6.0);
    for (const auto& preset : presets)
        for (const bool dualMono : { false, true })
        {
            SCOPED_TRACE (preset + (dualMono ? ", dual mono" : ", one channel"));
            RenderOptions options;
            options.input = t / "talk.wav";
            options.output = t / "talk-ferolune.wav";
            options.preset = preset;
            options.loudnessTarget = -16.0;
            options.dualMono = dualMono;
            const auto result = renderFile (options);
            ASSERT_TRUE (result.ok) << result.error;

            const auto figures = measureFile (options.output, dualMono);
            ASSERT_TRUE (figures.integratedLufs && figures.truePeakDbtp);
            EXPECT_NEAR (*figures.integratedLufs, -16.0, 0.3);
            EXPECT_LE (*figures.truePeakDbtp, -1.0 + 1e-3); // 24-bit rounding
            EXPECT_TRUE (describe (result.summary).contains (" to -16.0 LUFS")) << describe (result.summary);
            const auto record = reportRecord (options, result);
            EXPECT_TRUE ((bool) record["target_reached"]);
            EXPECT_NEAR ((double) record["output_levels"]["integrated_lufs"], *figures.integratedLufs, 0.01);
            EXPECT_NEAR ((double) record["gain_db"], result.summary.normalisation->gain.gainDb, 0.01);
            if (std::abs (*figures.integratedLufs + 16.0) > 0.3 || *figures.truePeakDbtp > -1.0 + 1e-3)
                options.output.copyFileTo (resultFolder().getChildFile ("podcast_loudness_miss.wav"));
        }
}
} // namespace

// EBU Tech 3341, cases 1 and 2: a stereo 1 kHz sine at -23 (-33) dBFS peak per
// channel reads -23.0 (-33.0) LUFS, +-0.1 LU as the document allows.
TEST (Loudness, Tech3341SineCasesReadTheirLevel)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const double level : { -23.0, -33.0 })
        {
            const auto figures = measureSine (2, rate, 20.0, level);
            ASSERT_TRUE (figures.integratedLufs);
            EXPECT_NEAR (*figures.integratedLufs, level, 0.1) << rate << " Hz";
            // A steady tone has no loudness range, and its true peak is its sample peak.
            ASSERT_TRUE (figures.rangeLu);
            EXPECT_NEAR (*figures.rangeLu, 0.0, 0.1);
            ASSERT_TRUE (figures.truePeakDbtp);
            EXPECT_NEAR (*figures.truePeakDbtp, level, 0.1);
        }
}

// BS.1770 sums channel powers: one channel of that sine is 3 LU quieter than two,
// unless it is counted as dual mono (played on both speakers).
TEST (Loudness, MonoIsOneChannelUnlessDualMono)
{
    const auto mono = measureSine (1, 48000.0, 5.0, -23.0);
    const auto dual = measureSine (1, 48000.0, 5.0, -23.0, true);
    ASSERT_TRUE (mono.integratedLufs && dual.integratedLufs);
    EXPECT_NEAR (*mono.integratedLufs, -26.01, 0.1);
    EXPECT_NEAR (*dual.integratedLufs, -23.0, 0.1);
}

TEST (Loudness, SilenceAndShortFilesHaveNoIntegratedLoudness)
{
    const auto shortTone = measureSine (2, 48000.0, 0.3, -20.0); // under one 400 ms block
    EXPECT_FALSE (shortTone.integratedLufs);
    EXPECT_FALSE (shortTone.rangeLu);
    EXPECT_TRUE (shortTone.truePeakDbtp);

    const auto silence = measureSine (2, 48000.0, 3.0, -1000.0);
    EXPECT_FALSE (silence.integratedLufs);
    EXPECT_FALSE (silence.truePeakDbtp);
}

TEST (Loudness, NormalisationGainReachesTheTargetUnlessTheCeilingHoldsItBack)
{
    struct Case
    {
        std::optional<double> integrated, truePeak;
        double target, ceiling;
        double gain;
        bool limited, none;
    };
    const Case cases[] = {
        { -20.0, -6.0, -16.0, -1.0, 4.0, false, false },   // room to spare
        { -10.0, -0.5, -16.0, -1.0, -6.0, false, false },  // turned down: the ceiling is no concern
        { -20.0, -3.0, -16.0, -1.0, 2.0, true, false },    // 4 dB wanted, 2 dB allowed
        { -20.0, -5.0, -16.0, -1.0, 4.0, false, false },   // lands exactly on the ceiling
        { std::nullopt, -30.0, -16.0, -1.0, 0.0, false, true }, // too short: gain 1
    };
    for (const auto& c : cases)
    {
        const auto g = normalisationGain ({ c.integrated, std::nullopt, c.truePeak }, c.target, c.ceiling);
        EXPECT_NEAR (g.gainDb, c.gain, 1e-9);
        EXPECT_EQ (g.limitedByCeiling, c.limited);
        EXPECT_EQ (g.noLoudness, c.none);
    }
}

// The written file, measured afresh, is at the target; the summary reports it.
TEST (Loudness, RenderLandsOnTheTargetMeasuredOnTheWrittenFile)
{
    TempFolder t;
    writeSpeechLike (t / "speech.wav", 1, 48000.0, 2.0);

    RenderOptions options;
    options.input = t / "speech.wav";
    options.output = t / "speech-ferolune.wav";
    options.preset = "MPB Male";
    options.loudnessTarget = -16.0;
    const auto result = renderFile (options);
    ASSERT_TRUE (result.ok) << result.error;

    const auto written = read (options.output);
    LoudnessMeter meter (written.getNumChannels(), 48000.0, false);
    meter.add (written, written.getNumSamples());
    const auto figures = meter.figures();
    ASSERT_TRUE (figures.integratedLufs);
    EXPECT_NEAR (*figures.integratedLufs, -16.0, 0.1);
    EXPECT_LE (*figures.truePeakDbtp, -1.0 + 0.01);
    ASSERT_TRUE (result.summary.normalisation);
    EXPECT_FALSE (result.summary.normalisation->gain.limitedByCeiling);
    EXPECT_NEAR (*result.summary.loudnessOut.integratedLufs, *figures.integratedLufs, 0.01);
    EXPECT_TRUE (describe (result.summary).contains (" to -16.0 LUFS")) << describe (result.summary);
    if (std::abs (*figures.integratedLufs + 16.0) > 0.1)
        options.output.copyFileTo (resultFolder().getChildFile ("loudness_target_miss.wav"));
}

// Without the limiter, a ceiling far below what the target needs: the gain stops
// at the ceiling, the file's true peak is at most the ceiling, and the summary
// says the target was missed.
TEST (Loudness, NoLimiterCapsTheGainAtTheCeilingAndSaysSo)
{
    TempFolder t;
    writeSpeechLike (t / "speech.wav", 2, 44100.0, 2.0);

    for (const bool asFloat : { false, true })
    {
        RenderOptions options;
        options.input = t / "speech.wav";
        options.output = t / "out.wav";
        options.floatOutput = asFloat;
        options.loudnessTarget = -6.0;
        options.truePeakCeiling = -12.0;
        options.limiter = false;
        const auto result = renderFile (options);
        ASSERT_TRUE (result.ok) << result.error;

        const auto written = read (options.output);
        LoudnessMeter meter (2, 44100.0, false);
        meter.add (written, written.getNumSamples());
        const auto figures = meter.figures();
        ASSERT_TRUE (figures.truePeakDbtp && figures.integratedLufs);
        EXPECT_LE (*figures.truePeakDbtp, -12.0 + 0.01);
        EXPECT_GT (*figures.truePeakDbtp, -12.0 - 0.05); // the gain went as far as it could
        EXPECT_LT (*figures.integratedLufs, -6.0 - 1.0);
        ASSERT_TRUE (result.summary.normalisation);
        EXPECT_TRUE (result.summary.normalisation->gain.limitedByCeiling);
        EXPECT_TRUE (describe (result.summary).contains ("target -6.0 LUFS not reached")) << describe (result.summary);
        const auto record = reportRecord (options, result);
        EXPECT_FALSE ((bool) record["target_reached"]);
        EXPECT_TRUE (record["limiter_gain_reduction_db"].isVoid());
    }
}

TEST (Loudness, SpeechReachesTheTargetUnderTheCeilingThroughThreePresets)
{
    expectPresetsReachPodcastLoudness ({ "MPB Male", "Female Super Spacial", "Just Reverb" });
}

TEST (Loudness, SpeechReachesTheTargetUnderTheCeilingThroughEveryPreset)
{
    expectPresetsReachPodcastLoudness (factoryPresetNames());
}

// The plug-in's own ceiling, no loudness target: the written file holds the
// ceiling. Where the limiter has nothing to do the file is, sample for sample,
// the one written without it: the look-ahead is compensated, nothing is cut off.
TEST (Loudness, PluginCeilingHoldsTheTruePeakAndKeepsTheFileAligned)
{
    TempFolder t;
    writeSpokenVoice (t / "loud.wav", -1.0);
    writeTone (t / "quiet.wav", 2, 44100.0, 0.5);

    RenderOptions loud;
    loud.input = t / "loud.wav";
    loud.output = t / "loud-ferolune.wav";
    loud.preset = "MPB Male";
    loud.settings = { { 10, 6.0f } }; // OG +6 dB: far over the ceiling
    loud.outputCeiling = -1.0;
    const auto result = renderFile (loud);
    ASSERT_TRUE (result.ok) << result.error;
    const auto figures = measureFile (loud.output);
    ASSERT_TRUE (figures.truePeakDbtp);
    EXPECT_LE (*figures.truePeakDbtp, -1.0 + 1e-3); // 24-bit rounding
    EXPECT_TRUE (describe (result.summary).contains ("plug-in ceiling -1.0 dBTP")) << describe (result.summary);
    EXPECT_EQ (reportRecord (loud, result)["ceiling_dbtp"], juce::var (-1.0));

    RenderOptions plain;
    plain.input = t / "quiet.wav";
    plain.output = t / "plain.wav";
    plain.floatOutput = true;
    plain.settings = { { 10, -10.0f } }; // OG -10 dB: well under the ceiling
    auto ceiling = plain;
    ceiling.output = t / "ceiling.wav";
    ceiling.outputCeiling = -1.0;
    ASSERT_TRUE (renderFile (plain).ok);
    ASSERT_TRUE (renderFile (ceiling).ok);
    const auto a = read (plain.output), b = read (ceiling.output);
    // The plug-in may count its look-ahead in its tail as well: at most 3 ms more.
    ASSERT_GE (b.getNumSamples(), a.getNumSamples());
    ASSERT_LE (b.getNumSamples(), a.getNumSamples() + 0.003 * 44100.0 + 1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 1e-6f) << ch << ", " << i;
}

// Silence has no integrated loudness: nothing to normalise, the gain stays at 1
// and the file is what a render without a target writes.
TEST (Loudness, SilenceKeepsGainOne)
{
    TempFolder t;
    write (t / "silence.wav", 2, 48000.0, 1.0, [] (int, int) { return 0.0f; });

    RenderOptions plain;
    plain.input = t / "silence.wav";
    plain.output = t / "plain.wav";
    plain.floatOutput = true;
    auto normalised = plain;
    normalised.output = t / "normalised.wav";
    normalised.loudnessTarget = -16.0;

    ASSERT_TRUE (renderFile (plain).ok);
    const auto result = renderFile (normalised);
    ASSERT_TRUE (result.ok) << result.error;
    ASSERT_TRUE (result.summary.normalisation);
    EXPECT_TRUE (result.summary.normalisation->gain.noLoudness);
    EXPECT_FALSE (result.summary.loudnessIn.integratedLufs);
    EXPECT_FALSE (result.summary.loudnessOut.integratedLufs);
    EXPECT_TRUE (describe (result.summary).contains ("gain left at 1")) << describe (result.summary);
    EXPECT_EQ (plain.output.getSize(), normalised.output.getSize());
    EXPECT_TRUE (plain.output.hasIdenticalContentTo (normalised.output));
}
