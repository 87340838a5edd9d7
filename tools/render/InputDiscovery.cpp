/*
 * Turns the command line's inputs into render jobs, each pairing an input with the output it
 * writes. Folder arguments are scanned for audio files, and each file's output mirrors its
 * subfolder under the output folder, or sits beside the file when no output folder is set. A
 * single file argument gets a derived output name, unless it is the one input that was given an
 * explicit output. Renderer outputs and anything under the output folder go to leftOut. Repeated
 * inputs keep their first job, and outputs claimed by two inputs are joined into one error.
 */
#include "InputDiscovery.h"

#include <map>

namespace
{
// The formats the renderer reads (JUCE's basic formats).
bool isAudioFile (const juce::File& file)
{
    return file.hasFileExtension ("wav;wave;aif;aiff;flac;ogg");
}

bool isInside (const juce::File& file, const juce::File& folder)
{
    // An empty folder means no output folder was given, so nothing counts as inside it; a file
    // equal to the folder itself also counts as inside.
    return folder != juce::File() && (file == folder || file.isAChildOf (folder));
}

juce::File outputFor (const juce::File& input, const juce::File& outputFolder, const juce::String& subfolder)
{
    const auto name = renderedName (input);
    // Without an output folder the output goes beside its input and the subfolder is ignored.
    if (outputFolder == juce::File())
        return input.getSiblingFile (name);
    const auto folder = subfolder.isEmpty() ? outputFolder : outputFolder.getChildFile (subfolder);
    return folder.getChildFile (name);
}

std::vector<juce::File> audioFilesIn (const juce::File& folder, bool recursive)
{
    std::vector<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, recursive, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
        if (isAudioFile (entry.getFile()))
            files.push_back (entry.getFile());
    // Sorting by full path makes the job order independent of the order in which the directory
    // iterator returns files.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return files;
}
} // namespace

bool isRenderedOutput (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase ("-ferolune.wav");
}

RenderPlan planRenders (const RenderOptions& options)
{
    RenderPlan plan;
    const auto& outputFolder = options.outputFolder;

    if (options.inputs.empty())
    {
        // With no inputs there is a single job with an empty input (the built-in demo vocal),
        // written to the options' output.
        plan.jobs.push_back ({ {}, options.output, outputFolder != juce::File() });
        return plan;
    }

    const auto addFile = [&] (const juce::File& input, const juce::File& output, bool inOutputFolder) {
        if (isRenderedOutput (input))
            plan.leftOut.add (input.getFullPathName() + " (a rendered output)");
        else if (isInside (input, outputFolder))
            plan.leftOut.add (input.getFullPathName() + " (inside the output folder)");
        else
            plan.jobs.push_back ({ input, output, inOutputFolder });
    };

    for (const auto& argument : options.inputs)
    {
        if (argument.isDirectory())
        {
            if (isInside (argument, outputFolder))
            {
                plan.leftOut.add (argument.getFullPathName() + " (the output folder)");
                continue;
            }
            for (const auto& file : audioFilesIn (argument, options.recursive))
            {
                // For example, argument /in and file /in/a/b.wav give "a", so the output lands in
                // outputFolder/a; a file directly in /in gives ".", which becomes no subfolder.
                const auto subfolder = file.getParentDirectory().getRelativePathFrom (argument);
                addFile (file, outputFor (file, outputFolder, subfolder == "." ? juce::String() : subfolder), outputFolder != juce::File());
            }
        }
        else if (options.input != juce::File() && argument == options.input)
            addFile (argument, options.output, outputFolder != juce::File());
        else
            addFile (argument, outputFor (argument, outputFolder, {}), outputFolder != juce::File());
    }

    // The same input named twice (a folder and a file in it) is rendered once.
    std::vector<RenderJob> unique;
    // The first job for an input wins, so a folder scan listed before the same file decides that
    // file's output. Checking every earlier job makes this quadratic in the job count.
    for (const auto& job : plan.jobs)
        if (std::none_of (unique.begin(), unique.end(), [&] (const RenderJob& j) { return j.input == job.input; }))
            unique.push_back (job);
    plan.jobs = std::move (unique);

    std::map<juce::String, juce::File> writers;
    juce::StringArray collisions;
    for (const auto& job : plan.jobs)
    {
        const auto key = job.output.getFullPathName();
        // Collisions are checked after duplicates are removed, so the same input named twice is
        // not reported as colliding with itself.
        if (auto found = writers.find (key); found != writers.end())
            collisions.add (found->second.getFullPathName() + " and " + job.input.getFullPathName() + " would both write " + key);
        else
            writers.emplace (key, job.input);
    }
    if (! collisions.isEmpty())
        plan.error = collisions.joinIntoString ("\n") + "\nrename one of them or render them into different folders";
    else if (plan.jobs.empty())
        plan.error = "no audio files to render (WAV, AIFF, FLAC or Ogg; renderer outputs are never inputs)";
    return plan;
}
