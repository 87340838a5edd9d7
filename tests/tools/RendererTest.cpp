/*
 * Checks the offline renderer end to end. parse turns arguments into ParsedOptions, which hold
 * either options or an error that explains the refusal; renderFile runs the options and returns
 * ok, an error and a summary. describe and reportText turn that summary into the one-line text and
 * the JSON report. Each test works in its own TempFolder, so relative paths in the arguments
 * resolve there and everything written is removed afterwards.
 */
#include "OfflineRenderer.h"
#include "RenderReport.h"
#include "RenderTestFiles.h"
#include "processor/Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
    int numFiles() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles * 0); }
    // createTempFile only picks an unused name in the temp directory; the constructor makes it a
    // folder and the destructor removes it with everything inside.
    juce::File folder = juce::File::createTempFile ("render");
};

// 16-bit WAV of a 0.3-amplitude sine at 0.05 radians per sample, about 351 Hz at 44.1 kHz, with
// each channel starting ch radians later.
void writeTone (const juce::File& file, int channels, double rate = 44100.0, double seconds = 0.2)
{
    juce::AudioBuffer<float> audio (channels, (int) (rate * seconds));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, 0.3f * (float) std::sin (0.05 * i + ch));
    file.deleteFile(); // a file stream appends to an existing file
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Relative paths among the arguments are taken from the test's folder.
ParsedOptions parse (const TempFolder& t, std::initializer_list<const char*> args)
{
    juce::StringArray a;
    for (auto* s : args)
        a.add (s);
    return parseRenderOptions (a, t.folder);
}
} // namespace

TEST (Renderer, RoundTripKeepsRateChannelsAndAddsTheTail)
{
    TempFolder t;
    // Mono, then stereo; the second pass overwrites in.wav and out.wav.
    for (int channels : { 1, 2 })
    {
        writeTone (t / "in.wav", channels);
        // A block of 300 samples, not a power of two.
        const auto parsed = parse (t, { "in.wav", "-o", "out.wav", "--preset", "Just Reverb", "--set", "OG=-3", "--block", "300" });
        ASSERT_TRUE (parsed.options) << parsed.error;
        const auto result = renderFile (*parsed.options);
        ASSERT_TRUE (result.ok) << result.error;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (t / "out.wav"));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, channels);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        // 16-bit in, 24-bit out: without --float the output is 24-bit PCM.
        EXPECT_EQ (reader->bitsPerSample, 24u);
        // The 0.2 s input plus a tail of fixed length, held to within 10 ms.
        EXPECT_NEAR ((double) reader->lengthInSamples / 44100.0, 0.2 + 0.0237 + 0.875 + 66002.0 / 44100.0, 0.01);
        EXPECT_GT (result.summary.peakOut, 0.0f);
        EXPECT_TRUE (describe (result.summary).contains ("x real time"));
    }
}

TEST (Renderer, FloatOutputAndBypassPassTheInputThrough)
{
    TempFolder t;
    writeTone (t / "in.wav", 2);
    // Bypass with float output must hand back the input samples unchanged.
    const auto parsed = parse (t, { "in.wav", "-o", "out.wav", "--float", "--bypass" });
    ASSERT_TRUE (parsed.options);
    ASSERT_TRUE (renderFile (*parsed.options).ok);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> in (formats.createReaderFor (t / "in.wav")), out (formats.createReaderFor (t / "out.wav"));
    EXPECT_EQ (out->bitsPerSample, 32u);
    EXPECT_TRUE (out->usesFloatingPointData);
    juce::AudioBuffer<float> a (2, 1000), b (2, 1000);
    in->read (&a, 0, 1000, 0, true, true);
    out->read (&b, 0, 1000, 0, true, true);
    // 16-bit values map exactly onto float, so exact equality can be asked of channel 1's first
    // 1000 samples.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (a.getSample (1, i), b.getSample (1, i));
}

TEST (Renderer, BadRequestsFailClearlyAndWriteNothing)
{
    TempFolder t;
    writeTone (t / "in.wav", 2);
    // Three channels, for the mono-and-stereo-only error.
    writeTone (t / "surround.wav", 3);
    (t / "text.wav").replaceWithText ("not audio");
    (t / "out.wav").replaceWithText ("keep me");

    // Each case pairs arguments with a fragment that the error message must contain.
    struct Case { std::initializer_list<const char*> args; const char* message; };
    // Refused while parsing: bad parameter IDs, values and ranges, an output that is the input,
    // and contradictory option combinations such as --no-limiter without --loudness; --ride -9.9
    // sits just outside the -30 to -10 range.
    const Case parseErrors[] = {
        { { "in.wav", "--set", "XX=1" }, "unknown parameter ID 'XX'" },
        { { "in.wav", "--set", "RV=loud" }, "not a number" },
        { { "in.wav", "--set", "IG=30" }, "out of range" },
        { { "in.wav", "--set", "GN=-1" }, "out of range" },
        { { "in.wav", "-o", "in.wav" }, "the output path is the input file" },
        { { "in.wav", "--block", "0" }, "--block" },
        { { "in.wav", "--frobnicate" }, "unknown option" },
        { { "in.wav", "--ceiling", "-13" }, "--ceiling needs" },
        { { "in.wav", "--no-limiter" }, "give a --loudness target too" },
        { { "in.wav", "--loudness", "-16", "--true-peak", "-20" }, "add --no-limiter" },
        { { "in.wav", "--ride", "-31" }, "--ride takes a target in LUFS from -30 to -10" },
        { { "in.wav", "--ride", "-9.9" }, "--ride takes a target in LUFS from -30 to -10" },
        { { "--ride", "18", "in.wav" }, "got '18'" },
        { { "in.wav", "--ride", "-18dB" }, "got '-18dB'" },
    };
    for (const auto& c : parseErrors)
    {
        const auto parsed = parse (t, c.args);
        EXPECT_FALSE (parsed.options);
        EXPECT_TRUE (parsed.error.contains (c.message)) << parsed.error;
    }

    // These parse cleanly and fail only once rendering reaches the input, the preset, the state or
    // the output folder.
    const Case renderErrors[] = {
        { { "missing.wav", "-o", "out.wav" }, "input file not found" },
        { { "text.wav", "-o", "out.wav" }, "cannot read" },
        { { "surround.wav", "-o", "out.wav" }, "only mono and stereo" },
        { { "in.wav", "-o", "out.wav", "--preset", "No Such Preset" }, "unknown preset" },
        { { "in.wav", "-o", "out.wav", "--state", "text.wav" }, "not a saved plug-in state" },
        { { "in.wav", "-o", "no/such/folder/out.wav" }, "cannot write" },
    };
    for (const auto& c : renderErrors)
    {
        const auto parsed = parse (t, c.args);
        ASSERT_TRUE (parsed.options) << parsed.error;
        const auto result = renderFile (*parsed.options);
        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.error.contains (c.message)) << result.error;
    }

    // Nothing new in the folder, and the existing output is untouched.
    EXPECT_EQ ((t / "out.wav").loadFileAsString(), "keep me");
    juce::Array<juce::File> files;
    // A non-recursive count: in.wav, surround.wav, text.wav and out.wav, the four written above,
    // so no failed render left an output or a temporary file.
    t.folder.findChildFiles (files, juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (files.size(), 4);
}

TEST (Renderer, ListsTheFactoryPresetsAndRendersTheDemoWithoutInput)
{
    const auto names = factoryPresetNames();
    // Nineteen factory presets, and the fifth name is pinned as well.
    ASSERT_EQ (names.size(), 19);
    EXPECT_EQ (names[4], "Female Super Spacial");

    TempFolder t;
    // With no input path the built-in demo is rendered, and the output defaults to
    // ferolune-demo.wav in the folder given to parse.
    const auto parsed = parse (t, { "--preset", "Female Super Spacial" });
    ASSERT_TRUE (parsed.options);
    EXPECT_EQ (parsed.options->output, t / "ferolune-demo.wav");
    const auto result = renderFile (*parsed.options);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_GT (result.summary.inputSeconds, 3.0);
    EXPECT_GT (result.summary.rmsOut, 0.0f);
}

TEST (Renderer, WarnsWhenPcmOutputCutsOffPeaksAboveFullScale)
{
    TempFolder t;
    writeTone (t / "in.wav", 2);
    for (const bool asFloat : { false, true })
    {
        // PW=1 with 20 dB of output gain drives the tone past full scale; the two calls differ
        // only in --float.
        const auto parsed = asFloat ? parse (t, { "in.wav", "-o", "out.wav", "--set", "PW=1", "--set", "OG=20", "--float" })
                                    : parse (t, { "in.wav", "-o", "out.wav", "--set", "PW=1", "--set", "OG=20" });
        ASSERT_TRUE (parsed.options) << parsed.error;
        const auto result = renderFile (*parsed.options);
        ASSERT_TRUE (result.ok) << result.error;

        ASSERT_GT (result.summary.peakOut, 1.0f);
        // Only the PCM pass clips and warns; float output keeps the peaks above 1.0.
        EXPECT_EQ (result.summary.clipped, ! asFloat);
        EXPECT_EQ (describe (result.summary).contains ("warning: the output peaks above 0 dBFS"), ! asFloat);
    }
}

// Three samples that are not finite among 96,000 of a sine at -23 dB RMS: the
// input's figures are those of the clean sine, and the summary and the report
// count the three.
TEST (Renderer, NonFiniteInputSamplesAreCountedAndLeftOutOfTheInputFigures)
{
    TempFolder t;
    juce::AudioBuffer<float> sine (1, 96000);
    // The peak is sqrt(2) times the RMS, so -23 dB RMS needs an amplitude of about 0.1001, which
    // peaks at -19.99 dBFS and is printed as -20.0.
    const auto amplitude = std::sqrt (2.0) * std::pow (10.0, -23.0 / 20.0);
    // 1 kHz at 48 kHz is 48 samples per cycle, so the 96,000 samples hold exactly 2000 cycles.
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)));
    RenderTestFiles::writeFloat (t / "clean.wav", sine, 48000.0);
    // clean.wav is already written, so only bad.wav gets the NaN and the two infinities.
    sine.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    sine.setSample (0, 40000, std::numeric_limits<float>::infinity());
    sine.setSample (0, 90000, -std::numeric_limits<float>::infinity());
    RenderTestFiles::writeFloat (t / "bad.wav", sine, 48000.0);

    // Default options apart from the two paths, so both renders run the same settings.
    const auto render = [&t] (const char* name) {
        RenderOptions options;
        options.input = t / name;
        options.output = t / "out.wav";
        return renderFile (options);
    };
    const auto clean = render ("clean.wav"), bad = render ("bad.wav");
    ASSERT_TRUE (clean.ok && bad.ok) << bad.error;

    // A floor of -1000 dB in place of JUCE's default of -100 dB.
    const auto dB = [] (float linear) { return juce::Decibels::gainToDecibels ((double) linear, -1000.0); };
    EXPECT_NEAR (dB (clean.summary.rmsIn), -23.0, 0.01);
    EXPECT_NEAR (dB (bad.summary.rmsIn), dB (clean.summary.rmsIn), 0.1);
    EXPECT_NEAR (dB (bad.summary.peakIn), dB (clean.summary.peakIn), 0.1);
    // Both loudness figures must exist before they are dereferenced.
    ASSERT_TRUE (bad.summary.loudnessIn.integratedLufs && bad.summary.loudnessIn.truePeakDbtp);
    EXPECT_NEAR (*bad.summary.loudnessIn.integratedLufs, *clean.summary.loudnessIn.integratedLufs, 0.1);
    EXPECT_NEAR (*bad.summary.loudnessIn.truePeakDbtp, *clean.summary.loudnessIn.truePeakDbtp, 0.1);
    EXPECT_EQ (clean.summary.nonFiniteIn, 0);
    EXPECT_EQ (bad.summary.nonFiniteIn, 3);

    const auto line = describe (bad.summary);
    EXPECT_TRUE (line.contains ("in: peak -20.0 dBFS, RMS -23.0 dBFS")) << line;
    EXPECT_TRUE (line.contains ("3 samples not finite")) << line;
    // No infinity may leak into the printed figures.
    EXPECT_FALSE (line.containsIgnoreCase ("inf ")) << line;

    // A default RenderOptions and one ok outcome that carries the bad summary are enough for
    // reportText to write a file record.
    RenderOptions options;
    FileOutcome outcome;
    outcome.status = FileOutcome::Status::ok;
    outcome.summary = bad.summary;
    const auto record = juce::JSON::parse (reportText (options, { outcome }, 0))["files"][0];
    EXPECT_EQ (record["input_levels"]["non_finite_samples"], juce::var (3));
    EXPECT_NEAR ((double) record["input_levels"]["rms_dbfs"], -23.0, 0.1);
    EXPECT_NEAR ((double) record["input_levels"]["true_peak_dbtp"], *clean.summary.loudnessIn.truePeakDbtp, 0.1);
}

// --match and --ride anywhere among the inputs; --ride's target is the number
// right after it, else -18 LUFS. An existing file after it stays an input.
TEST (Renderer, MatchAndRideOptionsSwitchTheStagesOn)
{
    TempFolder t;
    writeTone (t / "in.wav", 2);
    // 01.wav exists so that --ride 01.wav can show a file name after --ride being read as the
    // input, not as a target.
    writeTone (t / "01.wav", 2);

    struct Case
    {
        std::initializer_list<const char*> args;
        bool match;
        std::optional<double> ride;
        const char* input;
    };
    // -30 and -10 are the ends of the accepted range, and a bare --ride, before or after the
    // input, takes -18.
    const Case cases[] = {
        { { "in.wav" }, false, std::nullopt, "in.wav" },
        { { "in.wav", "--match" }, true, std::nullopt, "in.wav" },
        { { "in.wav", "--ride" }, false, -18.0, "in.wav" },
        { { "--ride", "in.wav" }, false, -18.0, "in.wav" },
        { { "--ride", "-24", "in.wav", "--match" }, true, -24.0, "in.wav" },
        { { "--ride", "-30", "in.wav" }, false, -30.0, "in.wav" },
        { { "--ride", "-10", "in.wav" }, false, -10.0, "in.wav" },
        { { "--ride", "-20.5", "in.wav" }, false, -20.5, "in.wav" },
        { { "--ride", "01.wav" }, false, -18.0, "01.wav" },
    };
    for (const auto& c : cases)
    {
        const auto parsed = parse (t, c.args);
        ASSERT_TRUE (parsed.options) << parsed.error;
        EXPECT_EQ (parsed.options->match, c.match);
        EXPECT_EQ (parsed.options->rideTarget, c.ride);
        EXPECT_EQ (parsed.options->input, t / c.input);
    }
}

// A saved state with MATCH and RIDE on switches them on without the options:
// the summary and the report name what the render ran with.
TEST (Renderer, SummaryNamesTheLoudnessStagesTheStateLeftOn)
{
    TempFolder t;
    writeTone (t / "in.wav", 2, 48000.0, 0.5);
    {
        Processor saved;
        saved.setLoudnessMatch (true);
        saved.setRideTarget (-22.0f);
        juce::MemoryBlock state;
        // The state carries MATCH on and a RIDE target of -22 LUFS.
        saved.getStateInformation (state);
        ASSERT_TRUE ((t / "state.bin").replaceWithData (state.getData(), state.getSize()));
    }

    // The same input with and without --state; only the state run should have the stages on.
    for (const bool fromState : { false, true })
    {
        const auto parsed = fromState ? parse (t, { "in.wav", "-o", "out.wav", "--state", "state.bin" })
                                      : parse (t, { "in.wav", "-o", "out.wav" });
        ASSERT_TRUE (parsed.options) << parsed.error;
        const auto result = renderFile (*parsed.options);
        ASSERT_TRUE (result.ok) << result.error;
        const auto line = describe (result.summary);
        EXPECT_EQ (line.contains ("; MATCH on (gain "), fromState) << line;
        EXPECT_EQ (line.contains (", RIDE on at -22.0 LUFS (gain "), fromState) << line;
        // Without the state, both stages are reported off in one phrase just before the input
        // figures.
        EXPECT_EQ (line.contains ("; MATCH off, RIDE off; in: "), ! fromState) << line;

        FileOutcome outcome;
        outcome.status = FileOutcome::Status::ok;
        outcome.summary = result.summary;
        const auto record = juce::JSON::parse (reportText (*parsed.options, { outcome }, 0))["files"][0];
        EXPECT_EQ (record["match"]["on"], juce::var (fromState));
        EXPECT_EQ (record["ride"]["on"], juce::var (fromState));
        // With RIDE off the target is void, and so are the gain ranges checked next.
        EXPECT_EQ (record["ride"]["target_lufs"], fromState ? juce::var (-22.0) : juce::var());
        EXPECT_EQ (record["match"]["gain_min_db"].isVoid(), ! fromState);
        EXPECT_EQ (record["ride"]["gain_max_db"].isVoid(), ! fromState);
        // Not asked for on the command line.
        EXPECT_EQ (record["settings"]["match"], juce::var (false));
        // settings echo the command line, so even the state run shows match false and no ride
        // target.
        EXPECT_TRUE (record["settings"]["ride_target_lufs"].isVoid());
    }
}
