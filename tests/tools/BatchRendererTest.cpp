/*
 * Drives the batch renderer in-process. Each test writes input files into a temporary folder,
 * parses a command line against that folder, and runs runBatch with string streams in place of the
 * console. It then checks the exit status, the standard output and standard error lines, the files
 * on disk and the JSON report. Single renders through renderFile are the reference the batch
 * outputs must match byte for byte.
 */
#include "BatchRenderer.h"
#include "OfflineRenderer.h"
#include "RenderTestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace RenderTestFiles;

namespace
{
// status stays -1 when the command line did not parse and runBatch was never called.
struct BatchRun
{
    int status = -1;
    juce::String out, err;
};

// Resolves paths in `args` against the temporary folder and runs with a stop flag that is never
// raised, so every file is attempted; a parse failure fails the test with the parser's error and
// returns an empty run.
BatchRun runBatchIn (const TempFolder& t, std::initializer_list<const char*> args)
{
    juce::StringArray a;
    for (auto* s : args)
        a.add (s);
    const auto parsed = parseRenderOptions (a, t.folder);
    EXPECT_TRUE (parsed.options) << parsed.error;
    if (! parsed.options)
        return {};
    // Output and error streams are captured separately so tests can check that written paths and
    // messages each go to their own stream.
    std::ostringstream out, err;
    const std::atomic<bool> stop { false };
    const auto status = runBatch (*parsed.options, { out, err, false }, stop);
    return { status, out.str(), err.str() };
}

// The five files of the batch: mono and stereo at two rates, one that is not
// audio and one with three channels.
void writeBatch (const TempFolder& t)
{
    writeTone (t / "in/mono44.wav", 1, 44100.0, 0.3);
    writeTone (t / "in/stereo48.flac", 2, 48000.0, 0.3);
    writeSpeechLike (t / "in/speech.wav", 2, 44100.0, 0.6);
    (t / "in/broken.wav").replaceWithText ("not audio");
    writeTone (t / "in/surround.wav", 3, 48000.0, 0.3);
}

// Trimming first drops the final newline, so the array has no empty last entry.
juce::StringArray lines (const juce::String& text)
{
    return juce::StringArray::fromLines (text.trimEnd());
}
} // namespace

// Two at a time over five files: the good ones come out exactly as single
// renders do, the bad ones are reported with their reasons and skipped, the
// exit status says so, and no temporary file is left anywhere.
TEST (RenderBatch, RendersGoodFilesLikeSingleRendersAndReportsTheRest)
{
    TempFolder t;
    writeBatch (t);
    const auto run = runBatchIn (t, { "in", "--jobs", "2", "--preset", "Female Super Spacial", "-o", "out/" });

    EXPECT_EQ (run.status, ExitStatus::someFailed) << run.err;
    // Standard output: one path per written file, nothing else.
    auto written = lines (run.out);
    // Two jobs may finish in either order, so the paths are sorted before they are compared.
    written.sort (false);
    EXPECT_EQ (written, juce::StringArray ((t / "out/mono44-ferolune.wav").getFullPathName(), (t / "out/speech-ferolune.wav").getFullPathName(),
                                           (t / "out/stereo48-ferolune.wav").getFullPathName()));
    EXPECT_TRUE (run.err.contains ("broken.wav: cannot read")) << run.err;
    EXPECT_TRUE (run.err.contains ("surround.wav: only mono and stereo files can be rendered; this one has 3 channels")) << run.err;
    // The summary must be the last line of standard error, after every per-file message.
    EXPECT_TRUE (lines (run.err).strings.getLast().contains ("3 of 5 files succeeded (3 rendered, 2 failed)")) << run.err;

    // Each good input is rendered again on its own with the same preset; identical bytes show that
    // the parallel batch gives the same output as a single render.
    for (auto* name : { "mono44.wav", "stereo48.flac", "speech.wav" })
    {
        RenderOptions single;
        single.input = t.folder.getChildFile ("in").getChildFile (name);
        single.output = t / "single.wav";
        single.preset = "Female Super Spacial";
        ASSERT_TRUE (renderFile (single).ok);
        const auto batchOutput = t.folder.getChildFile ("out").getChildFile (renderedName (single.input));
        EXPECT_TRUE (batchOutput.hasIdenticalContentTo (single.output)) << name;
    }
    (t / "single.wav").deleteFile();

    // With the reference render deleted, the folder must hold exactly the five inputs and three
    // outputs: failed files leave no output and no render leaves a temporary file behind.
    EXPECT_EQ (allFiles (t.folder), juce::StringArray ({ "in/broken.wav", "in/mono44.wav", "in/speech.wav", "in/stereo48.flac", "in/surround.wav",
                                                         "out/mono44-ferolune.wav", "out/speech-ferolune.wav", "out/stereo48-ferolune.wav" }));
}

// --skip-existing leaves a complete output alone (not even rewritten) and renders
// the rest; a cut-off output does not count as complete.
TEST (RenderBatch, SkipExistingLeavesCompleteOutputsAndRendersTheRest)
{
    TempFolder t;
    writeTone (t / "a.wav", 1);
    writeTone (t / "b.wav", 2);
    writeTone (t / "c.wav", 2);
    ASSERT_EQ (runBatchIn (t, { "a.wav", "b.wav" }).status, ExitStatus::allRendered);

    // b's output cut off by a crash of some other tool: it gets rendered again.
    const auto bOutput = t / "b-ferolune.wav";
    juce::MemoryBlock data;
    bOutput.loadFileAsData (data);
    const auto bComplete = data;
    // Dropping the last 100 bytes leaves a file that exists but is incomplete, which
    // --skip-existing must not treat as done.
    data.setSize (data.getSize() - 100);
    bOutput.replaceWithData (data.getData(), data.getSize());
    const auto aOutput = t / "a-ferolune.wav";
    // a's output gets a fixed old modification time; a rewrite would change it and fail the check
    // below.
    const auto aWritten = juce::Time (2001, 0, 1, 0, 0);
    aOutput.setLastModificationTime (aWritten);

    const auto run = runBatchIn (t, { "a.wav", "b.wav", "c.wav", "--skip-existing" });
    EXPECT_EQ (run.status, ExitStatus::allRendered) << run.err;
    EXPECT_EQ (aOutput.getLastModificationTime(), aWritten);
    EXPECT_TRUE (run.err.contains ("a.wav: skipped")) << run.err;
    auto written = lines (run.out);
    written.sort (false);
    EXPECT_EQ (written, juce::StringArray (bOutput.getFullPathName(), (t / "c-ferolune.wav").getFullPathName()));
    juce::MemoryBlock again;
    bOutput.loadFileAsData (again);
    // The re-rendered b must match its first complete render byte for byte.
    EXPECT_EQ (again, bComplete);
    EXPECT_TRUE (run.err.contains ("3 of 3 files succeeded (2 rendered, 1 skipped")) << run.err;
}

// The report holds one record per file with what the console said.
TEST (RenderBatch, JsonReportParsesAndMatchesTheConsole)
{
    TempFolder t;
    writeSpeechLike (t / "in/voice.wav", 1, 48000.0, 1.5);
    writeSpeechLike (t / "in/duet.wav", 2, 44100.0, 1.0);
    (t / "in/broken.wav").replaceWithText ("not audio");
    // The broken file makes the report hold both ok and failed records; no preset is given, so
    // settings.preset must be absent.
    const auto run = runBatchIn (t, { "in", "--jobs", "2", "--loudness", "-16", "--dual-mono", "--set", "RV=0.2", "--report", "report.json" });
    ASSERT_EQ (run.status, ExitStatus::someFailed) << run.err;

    const auto report = juce::JSON::parse (t / "report.json");
    ASSERT_TRUE (report.isObject());
    // exit_status 1 is what the report records for the someFailed status asserted above.
    EXPECT_EQ (report["exit_status"], juce::var (1));
    EXPECT_EQ (report["counts"]["ok"], juce::var (2));
    EXPECT_EQ (report["counts"]["failed"], juce::var (1));
    const auto* files = report["files"].getArray();
    ASSERT_NE (files, nullptr);
    ASSERT_EQ (files->size(), 3);

    for (const auto& file : *files)
    {
        const auto input = juce::File (file["input"].toString());
        // Finds this file's console line whether it is printed with the in/ prefix or with a
        // longer path; an empty string means none was found.
        const auto consoleLine = [&] {
            for (const auto& line : lines (run.err))
                if (line.startsWith ("in/" + input.getFileName() + ": ") || line.contains (input.getFileName() + ": "))
                    return line;
            return juce::String();
        }();
        ASSERT_TRUE (consoleLine.isNotEmpty()) << input.getFileName() << "\n" << run.err;

        if (input.getFileName() == "broken.wav")
        {
            EXPECT_EQ (file["status"].toString(), "failed");
            // The report's error text must be the tail of the console message for the same file.
            EXPECT_TRUE (consoleLine.endsWith (file["error"].toString())) << consoleLine;
            EXPECT_TRUE (file["output_levels"].isVoid());
            continue;
        }

        EXPECT_EQ (file["status"].toString(), "ok");
        EXPECT_TRUE (file["error"].isVoid());
        EXPECT_EQ (file["output"].toString(), input.getSiblingFile (renderedName (input)).getFullPathName());
        EXPECT_EQ ((int) file["channels"], input.getFileName() == "voice.wav" ? 1 : 2);
        EXPECT_EQ ((double) file["sample_rate_hz"], input.getFileName() == "voice.wav" ? 48000.0 : 44100.0);
        EXPECT_EQ (file["settings"]["loudness_target_lufs"], juce::var (-16.0));
        // -1 dBTP is the ceiling recorded when the command line sets none.
        EXPECT_EQ (file["settings"]["true_peak_ceiling_dbtp"], juce::var (-1.0));
        EXPECT_EQ (file["settings"]["dual_mono"], juce::var (true));
        EXPECT_NEAR ((double) file["settings"]["set"]["RV"], 0.2, 1e-6);
        EXPECT_TRUE (file["settings"]["preset"].isVoid());
        EXPECT_TRUE ((bool) file["target_reached"]);

        // Every figure the console printed (one decimal) agrees with the report (two).
        const auto inPart = consoleLine.fromFirstOccurrenceOf ("; in: ", false, false).upToFirstOccurrenceOf ("; out: ", false, false);
        const auto outPart = consoleLine.fromFirstOccurrenceOf ("; out: ", false, false).upToFirstOccurrenceOf ("; gain", false, false);
        // Cuts the text at " unit" and parses the last space-separated word, so "... -16.0 LUFS"
        // yields -16.0.
        const auto numberBefore = [] (const juce::String& text, const juce::String& unit) {
            return text.upToFirstOccurrenceOf (" " + unit, false, false).fromLastOccurrenceOf (" ", false, false).getDoubleValue();
        };
        for (const auto& [part, levels] : { std::pair { inPart, file["input_levels"] }, std::pair { outPart, file["output_levels"] } })
        {
            // 0.051 allows for the console's one-decimal rounding of up to 0.05, plus a little
            // floating-point slack.
            EXPECT_NEAR (numberBefore (part, "LUFS"), (double) levels["integrated_lufs"], 0.051) << part;
            // "LU," with its comma keeps this from matching the LUFS figure.
            EXPECT_NEAR (numberBefore (part, "LU,"), (double) levels["loudness_range_lu"], 0.051) << part;
            EXPECT_NEAR (numberBefore (part, "dBTP"), (double) levels["true_peak_dbtp"], 0.051) << part;
            // The part is cut before ", RMS" so the dBFS figure read is the sample peak, not a
            // later RMS value also given in dBFS.
            EXPECT_NEAR (numberBefore (part.upToFirstOccurrenceOf (", RMS", false, false), "dBFS"), (double) levels["sample_peak_dbfs"], 0.051) << part;
        }
        // The requested -16 LUFS target must actually be reached, within 0.1 LU.
        EXPECT_NEAR ((double) file["output_levels"]["integrated_lufs"], -16.0, 0.1);
        const auto gainText = consoleLine.fromFirstOccurrenceOf ("; gain ", false, false).upToFirstOccurrenceOf (" dB", false, false);
        EXPECT_NEAR (gainText.getDoubleValue(), (double) file["gain_db"], 0.051) << consoleLine;
        // The duration is the word just before " s of" on the console line.
        EXPECT_NEAR (consoleLine.upToFirstOccurrenceOf (" s of", false, false).fromLastOccurrenceOf (" ", false, false).getDoubleValue(),
                     (double) file["duration_s"], 0.006);
    }
}
