#include "InputDiscovery.h"
#include "RenderTestFiles.h"

#include <gtest/gtest.h>

using namespace RenderTestFiles;

namespace
{
RenderPlan plan (const TempFolder& t, std::initializer_list<const char*> args)
{
    juce::StringArray a;
    for (auto* s : args)
        a.add (s);
    const auto parsed = parseRenderOptions (a, t.folder);
    if (! parsed.options)
        return { {}, {}, "parse: " + parsed.error };
    return planRenders (*parsed.options);
}

// "input -> output", relative to the test folder, for compact expectations.
juce::StringArray pairs (const TempFolder& t, const RenderPlan& p)
{
    juce::StringArray result;
    for (const auto& job : p.jobs)
        result.add (job.input.getRelativePathFrom (t.folder) + " -> " + job.output.getRelativePathFrom (t.folder));
    return result;
}

void touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
}
} // namespace

// Folders give their audio files, outputs land beside the inputs or mirror the
// folder's layout inside the output folder, and the renderer's own outputs,
// hidden temporaries and other files are never inputs.
TEST (InputDiscovery, FoldersGiveTheirAudioFilesAndOutputsMirrorThem)
{
    TempFolder t;
    for (auto* name : { "takes/b.wav", "takes/a.flac", "takes/a-ferolune.wav", "takes/.a.wav_temp123.wav", "takes/notes.txt",
                        "takes/day2/c.aiff", "takes/day2/c-ferolune.wav", "solo.ogg" })
        touch (t / name);

    struct Case
    {
        std::initializer_list<const char*> args;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { { "takes" }, { "takes/a.flac -> takes/a-ferolune.wav", "takes/b.wav -> takes/b-ferolune.wav" } },
        { { "takes", "--recursive" },
          { "takes/a.flac -> takes/a-ferolune.wav", "takes/b.wav -> takes/b-ferolune.wav", "takes/day2/c.aiff -> takes/day2/c-ferolune.wav" } },
        { { "takes", "--recursive", "solo.ogg", "--outdir", "out" },
          { "takes/a.flac -> out/a-ferolune.wav", "takes/b.wav -> out/b-ferolune.wav", "takes/day2/c.aiff -> out/day2/c-ferolune.wav",
            "solo.ogg -> out/solo-ferolune.wav" } },
        { { "takes/b.wav", "solo.ogg", "-o", "out/" }, { "takes/b.wav -> out/b-ferolune.wav", "solo.ogg -> out/solo-ferolune.wav" } },
        // A shell glob that catches earlier outputs: they are left out.
        { { "takes/a.flac", "takes/a-ferolune.wav" }, { "takes/a.flac -> takes/a-ferolune.wav" } },
        // The output folder inside an input folder is never scanned.
        { { "takes", "--recursive", "-o", "takes/day2/" }, { "takes/a.flac -> takes/day2/a-ferolune.wav", "takes/b.wav -> takes/day2/b-ferolune.wav" } },
        // One file with an explicit output; the same input twice is rendered once.
        { { "solo.ogg", "-o", "mix.wav" }, { "solo.ogg -> mix.wav" } },
        { { "takes", "takes/b.wav" }, { "takes/a.flac -> takes/a-ferolune.wav", "takes/b.wav -> takes/b-ferolune.wav" } },
    };
    for (const auto& c : cases)
    {
        const auto p = plan (t, c.args);
        EXPECT_TRUE (p.error.isEmpty()) << p.error;
        EXPECT_EQ (pairs (t, p), c.expected) << pairs (t, p).joinIntoString ("; ");
    }
    // The output found in the folder and the one named outright, both noted.
    EXPECT_EQ (plan (t, { "takes", "takes/a-ferolune.wav" }).leftOut.size(), 2);
}

// Two inputs that would write one output stop the run before anything renders.
TEST (InputDiscovery, OutputCollisionsAndBadOutputRequestsAreUsageErrors)
{
    TempFolder t;
    for (auto* name : { "a.wav", "a.flac", "x/take.wav", "y/take.wav", "empty/readme.txt" })
        touch (t / name);

    struct Case
    {
        std::initializer_list<const char*> args;
        const char* message;
    };
    const Case cases[] = {
        { { "a.wav", "a.flac" }, "would both write" },
        { { "x", "y", "--outdir", "out" }, "would both write" },
        { { "empty" }, "no audio files" },
        { { "a.wav", "x/take.wav", "-o", "one.wav" }, "-o names a folder" },
        { { "x", "-o", "one.wav" }, "-o names a folder" },
        { { "a.wav", "--true-peak", "-1" }, "give a --loudness target" },
        { { "a.wav", "--loudness", "loud" }, "--loudness needs a target" },
        { { "a.wav", "--loudness", "-16", "--true-peak", "3" }, "--true-peak needs a ceiling" },
        { { "a.wav", "--jobs", "0" }, "--jobs needs" },
        { { "a.wav", "-o", "one.wav", "--outdir", "out" }, "not both" },
    };
    for (const auto& c : cases)
    {
        const auto p = plan (t, c.args);
        EXPECT_TRUE (p.error.contains (c.message)) << c.message << " / got: " << p.error;
    }
    // "x" and "y" into one folder: the message names both inputs.
    const auto p = plan (t, { "x", "y", "--outdir", "out" });
    EXPECT_TRUE (p.error.contains ((t / "x/take.wav").getFullPathName()) && p.error.contains ((t / "y/take.wav").getFullPathName())) << p.error;
    // Without an output folder they land beside their inputs: no collision.
    EXPECT_TRUE (plan (t, { "x", "y" }).error.isEmpty());
}
