// The renderer as a program: exit statuses, what goes to which stream, Ctrl-C,
// and the GNU parallel recipe from the README, run with local job slots.
#include "RenderTestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace RenderTestFiles;

namespace
{
// Starts the renderer in `folder` with stdout and stderr going to files there.
pid_t startRender (const juce::File& folder, const juce::StringArray& args)
{
    std::vector<std::string> strings { FEROLUNE_RENDER_BINARY };
    for (const auto& a : args)
        strings.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);
    const auto dir = folder.getFullPathName().toStdString();
    const auto out = folder.getChildFile ("stdout.txt").getFullPathName().toStdString();
    const auto err = folder.getChildFile ("stderr.txt").getFullPathName().toStdString();

    const auto pid = fork();
    if (pid == 0)
    {
        // Only async-signal-safe calls between fork and exec.
        if (chdir (dir.c_str()) != 0)
            _exit (127);
        const auto o = open (out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), e = open (err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (o, STDOUT_FILENO);
        dup2 (e, STDERR_FILENO);
        execv (argv[0], argv.data());
        _exit (127);
    }
    return pid;
}

int waitForExit (pid_t pid)
{
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

juce::StringArray outputLines (const juce::File& folder, const char* name)
{
    return juce::StringArray::fromLines (folder.getChildFile (name).loadFileAsString().trimEnd());
}

juce::String shellQuoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''") + "'";
}
} // namespace

// Standard output is for paths only, so `ferolune-render ... | xargs` works;
// a usage error renders nothing and exits 2.
TEST (RenderProcess, StdoutListsOutputsAndUsageErrorsExitTwo)
{
    TempFolder t;
    writeTone (t / "a.wav", 1);
    writeTone (t / "a.flac", 2);

    EXPECT_EQ (waitForExit (startRender (t.folder, { "a.wav", "a.flac" })), 2);
    EXPECT_TRUE (outputLines (t.folder, "stdout.txt").isEmpty());
    EXPECT_TRUE ((t / "stderr.txt").loadFileAsString().contains ("would both write"));
    EXPECT_FALSE ((t / "a-ferolune.wav").exists());

    EXPECT_EQ (waitForExit (startRender (t.folder, { "a.wav", "--jobs", "2" })), 0);
    EXPECT_EQ (outputLines (t.folder, "stdout.txt"), juce::StringArray ((t / "a-ferolune.wav").getFullPathName()));
    EXPECT_TRUE ((t / "stderr.txt").loadFileAsString().contains ("LUFS"));
}

// Ctrl-C in the middle of a batch: exit 130, every output that exists is
// complete, no temporary file remains, and the report says what happened.
TEST (RenderProcess, InterruptLeavesOnlyCompleteOutputs)
{
    TempFolder t;
    constexpr int files = 8;
    for (int i = 0; i < files; ++i)
        writeSpeechLike (t.folder.getChildFile ("in/take" + juce::String (i) + ".wav"), 2, 44100.0, 2.0);

    // Small blocks make each render take long enough to be caught in the middle.
    const auto pid = startRender (t.folder, { "in", "--jobs", "2", "--block", "32", "--loudness", "-16", "--report", "report.json" });
    // Interrupt once the first file is out, while the others are being rendered.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (outputLines (t.folder, "stdout.txt").isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    kill (pid, SIGINT);
    EXPECT_EQ (waitForExit (pid), 130) << (t / "stderr.txt").loadFileAsString();

    const auto written = outputLines (t.folder, "stdout.txt");
    EXPECT_GE (written.size(), 1);
    EXPECT_LT (written.size(), files);
    juce::StringArray expected { "report.json", "stderr.txt", "stdout.txt" };
    for (int i = 0; i < files; ++i)
        expected.add ("in/take" + juce::String (i) + ".wav");
    for (const auto& path : written)
    {
        const auto audio = read (juce::File (path));
        EXPECT_GT (audio.getNumSamples(), 2 * 44100) << path; // the whole input and its tail
        expected.add (juce::File (path).getRelativePathFrom (t.folder));
    }
    expected.sort (false);
    EXPECT_EQ (allFiles (t.folder), expected);

    const auto report = juce::JSON::parse (t / "report.json");
    EXPECT_EQ (report["exit_status"], juce::var (130));
    EXPECT_EQ ((int) report["counts"]["ok"], written.size());
    EXPECT_EQ ((int) report["counts"]["interrupted"], files - written.size());
    EXPECT_TRUE ((t / "stderr.txt").loadFileAsString().contains ("interrupted; "));
}

// The README's multi-machine recipe with this machine as the only "host", two
// job slots: every file rendered once, one report per job, and a second run
// (a job runner retrying) skips everything.
TEST (RenderProcess, GnuParallelRecipeWithLocalJobSlots)
{
    if (juce::File ("/usr/bin/parallel").existsAsFile() == false)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/bootstrap.sh installs it)";

    TempFolder t;
    for (int i = 0; i < 4; ++i)
        writeTone (t.folder.getChildFile ("season/ep" + juce::String (i) + ".wav"), 2, 48000.0, 0.5);
    (t / "hosts").replaceWithText ("2/:\n"); // ":" is this machine, with two job slots
    (t / "reports").createDirectory();

    const auto recipe = "cd " + shellQuoted (t.folder.getFullPathName()) + " && ls season/*.wav | grep -v -- '-ferolune.wav$' | "
                      + "parallel --will-cite --sshloginfile hosts --workdir \"$PWD\" " + shellQuoted (FEROLUNE_RENDER_BINARY)
                      + " --jobs 1 --skip-existing --loudness -16 --report reports/{#}.json {} > paths.txt 2> log.txt";
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_EQ (std::system (recipe.toRawUTF8()), 0) << (t / "log.txt").loadFileAsString();
        auto statuses = juce::StringArray();
        for (const auto& entry : juce::RangedDirectoryIterator (t / "reports", false, "*.json"))
        {
            const auto report = juce::JSON::parse (entry.getFile());
            ASSERT_EQ (report["files"].size(), 1);
            statuses.add (report["files"][0]["status"].toString());
        }
        EXPECT_EQ (statuses, juce::StringArray ({ run == 0 ? "ok" : "skipped", run == 0 ? "ok" : "skipped", run == 0 ? "ok" : "skipped",
                                                  run == 0 ? "ok" : "skipped" }));
        EXPECT_EQ (outputLines (t.folder, "paths.txt").size(), run == 0 ? 4 : 0);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (t.folder.getChildFile ("season/ep" + juce::String (i) + "-ferolune.wav").existsAsFile());
}
