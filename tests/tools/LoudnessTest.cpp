#include "Loudness.h"
#include "OfflineRenderer.h"
#include "RenderReport.h"
#include "ReferenceLoudness.h"
#include "RenderTestFiles.h"
#include "TestSignals.h"

#include "LoudnessPreroll.h"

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

// Integrated loudness of samples [from, to) seconds of a file's audio, by libebur128.
double integratedOf (const juce::AudioBuffer<float>& audio, double rate, double from = 0.0, double to = 1.0e9)
{
    const auto start = (int) std::lround (from * rate);
    const auto end = (int) std::lround (std::min ((double) audio.getNumSamples(), to * rate));
    ReferenceLoudness meter (audio.getNumChannels(), rate);
    meter.add (audio, start, end - start);
    return meter.integrated();
}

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

// A voice through a loud preset (Full Power lifts the speech-like take by
// about 15 LU) with MATCH on: the written file is within 0.5 LU of the
// input's integrated loudness, from its first second on (the pre-roll let the
// gain settle). The summary and the report name MATCH and its gain over the
// file, which stays near minus what the preset adds.
TEST (Loudness, MatchKeepsTheInputLoudnessThroughALoudPreset)
{
    TempFolder t;
    constexpr double rate = 44100.0;
    writeSpeechLike (t / "speech.wav", 1, rate, 20.0);

    RenderOptions plain;
    plain.input = t / "speech.wav";
    plain.output = t / "plain.wav";
    plain.preset = "Full Power";
    plain.floatOutput = true;
    auto matched = plain;
    matched.output = t / "matched.wav";
    matched.match = true;
    const auto plainResult = renderFile (plain), result = renderFile (matched);
    ASSERT_TRUE (plainResult.ok && result.ok) << plainResult.error << result.error;

    const auto input = integratedOf (read (plain.input), rate);
    const auto louder = integratedOf (read (plain.output), rate) - input;
    const auto offBy = integratedOf (read (matched.output), rate) - input;
    ASSERT_GT (louder, 6.0) << "the preset is meant to be loud";
    EXPECT_NEAR (offBy, 0.0, 0.5) << "input " << input << " LUFS, preset +" << louder << " LU";
    if (std::abs (offBy) > 0.5)
        matched.output.copyFileTo (resultFolder().getChildFile ("match_loudness_miss.wav"));

    const auto& s = result.summary;
    EXPECT_TRUE (s.matchOn);
    EXPECT_FALSE (s.rideTargetLufs);
    ASSERT_FALSE (s.matchGain.empty);
    EXPECT_NEAR (s.matchGain.lowestDb, -louder, 1.0);
    EXPECT_NEAR (s.matchGain.highestDb, -louder, 1.0);
    EXPECT_EQ (s.prerollSeconds, LoudnessPreroll::seconds);
    const auto first = integratedOf (read (matched.output), rate, 0.0, 1.0) - integratedOf (read (plain.input), rate, 0.0, 1.0);
    EXPECT_NEAR (first, 0.0, 1.0) << "the first second";
    EXPECT_TRUE (describe (s).contains ("; MATCH on (gain " + juce::String (s.matchGain.lowestDb, 1))) << describe (s);
    EXPECT_TRUE (describe (s).contains (", RIDE off, after " + juce::String (LoudnessPreroll::seconds, 1) + " s of pre-roll; in: ")) << describe (s);

    const auto record = reportRecord (matched, result);
    EXPECT_EQ (record["match"]["on"], juce::var (true));
    EXPECT_NEAR ((double) record["match"]["gain_min_db"], s.matchGain.lowestDb, 0.006);
    EXPECT_NEAR ((double) record["match"]["gain_max_db"], s.matchGain.highestDb, 0.006);
    EXPECT_EQ (record["settings"]["match"], juce::var (true));
    EXPECT_EQ (record["ride"]["on"], juce::var (false));
    EXPECT_EQ (record["preroll_s"], juce::var (LoudnessPreroll::seconds));
}

// The pre-roll that settles MATCH and RIDE leaves nothing in the file: a take
// that starts with a second of silence, through a preset with reverb and
// echoes, still starts with a second of silence.
TEST (Loudness, PrerollLeavesNoEchoInTheFile)
{
    TempFolder t;
    constexpr double rate = 48000.0;
    writeSpeechLike (t / "speech.wav", 2, rate, 3.0);
    auto take = read (t / "speech.wav");
    juce::AudioBuffer<float> late (2, take.getNumSamples() + (int) rate);
    late.clear();
    for (int ch = 0; ch < 2; ++ch)
        late.copyFrom (ch, (int) rate, take, ch, 0, take.getNumSamples());
    writeFloat (t / "late.wav", late, rate);

    RenderOptions options;
    options.input = t / "late.wav";
    options.output = t / "out.wav";
    options.floatOutput = true;
    options.preset = "Female Super Spacial";
    options.match = true;
    options.rideTarget = -18.0;
    const auto result = renderFile (options);
    ASSERT_TRUE (result.ok) << result.error;
    ASSERT_TRUE (result.summary.prerollSeconds);

    const auto written = read (options.output);
    ASSERT_GT (written.getMagnitude (0, written.getNumSamples()), 0.01f);
    EXPECT_LT (juce::Decibels::gainToDecibels (written.getMagnitude (0, (int) rate)), -90.0f);
}

// Two phrases of one take, at -30 and then -12 LUFS, with RIDE at -18: the
// report names RIDE and its target, and its gain over the file runs from near
// the +12 dB limit (the quiet phrase needs that; its quietest 600 ms need
// more) down to about -6 dB (the loud one; its loudest 600 ms need a few dB
// less), never past +-12 dB. Once the gain has settled, the two phrases leave
// within 2 LU of each other, where they came in 18 LU apart.
TEST (Loudness, RideReportsItsGainRangeAndLevelsTwoPhrases)
{
    TempFolder t;
    constexpr double rate = 48000.0, phrase = 4.0;
    writeSpeechLike (t / "take.wav", 1, rate, 2.0 * phrase);
    auto take = read (t / "take.wav");
    const auto split = (int) (phrase * rate);
    for (const auto& [from, lufs] : { std::pair { 0.0, -30.0 }, std::pair { phrase, -12.0 } })
    {
        const auto gainDb = lufs - integratedOf (take, rate, from, from + phrase);
        take.applyGain ((int) (from * rate), split, juce::Decibels::decibelsToGain ((float) gainDb));
    }
    writeFloat (t / "phrases.wav", take, rate);
    ASSERT_NEAR (integratedOf (take, rate, 0.0, phrase), -30.0, 0.05);
    ASSERT_NEAR (integratedOf (take, rate, phrase, 2.0 * phrase), -12.0, 0.05);

    RenderOptions options;
    options.input = t / "phrases.wav";
    options.output = t / "ridden.wav";
    options.floatOutput = true;
    options.rideTarget = -18.0;
    const auto result = renderFile (options);
    ASSERT_TRUE (result.ok) << result.error;

    const auto& s = result.summary;
    ASSERT_TRUE (s.rideTargetLufs);
    EXPECT_EQ (*s.rideTargetLufs, -18.0);
    ASSERT_FALSE (s.rideGain.empty);
    EXPECT_LE (s.rideGain.highestDb, 12.0);
    EXPECT_GT (s.rideGain.highestDb, 10.5);
    EXPECT_NEAR (s.rideGain.lowestDb, -6.0, 3.0);
    EXPECT_GE (s.rideGain.lowestDb, -12.0);
    EXPECT_TRUE (describe (s).contains (", RIDE on at -18.0 LUFS (gain " + juce::String (s.rideGain.lowestDb, 1) + " to +"
                                        + juce::String (s.rideGain.highestDb, 1) + " dB)"))
        << describe (s);

    const auto record = reportRecord (options, result);
    EXPECT_EQ (record["ride"]["on"], juce::var (true));
    EXPECT_EQ (record["ride"]["target_lufs"], juce::var (-18.0));
    EXPECT_EQ (record["settings"]["ride_target_lufs"], juce::var (-18.0));
    EXPECT_NEAR ((double) record["ride"]["gain_min_db"], s.rideGain.lowestDb, 0.006);
    EXPECT_NEAR ((double) record["ride"]["gain_max_db"], s.rideGain.highestDb, 0.006);
    EXPECT_EQ (record["match"]["on"], juce::var (false));

    // The last 2.5 s of each phrase, after the gain's glide.
    const auto ridden = read (options.output);
    const auto quiet = integratedOf (ridden, rate, phrase - 2.5, phrase);
    const auto loud = integratedOf (ridden, rate, 2.0 * phrase - 2.5, 2.0 * phrase);
    EXPECT_NEAR (loud - quiet, 0.0, 2.0) << "quiet phrase " << quiet << " LUFS, loud one " << loud;
}
