/*
 * Renders the batch that planRenders makes from the options, in order. Jobs whose complete output
 * already exists are marked skipped when asked; the rest run on a JobPool, each worker rendering
 * one file through renderFile. A worker stores its outcome and queues the outcome's index under a
 * mutex, then signals. The calling thread waits on that queue, prints each finished file, and
 * redraws the progress line from the fractions the workers write. Afterwards it prints a tally,
 * writes the report if one was asked for, and derives the exit status from the outcomes and the
 * stop flag.
 */
#include "BatchRenderer.h"

#include "BatchProgress.h"
#include "ExistingOutput.h"
#include "InputDiscovery.h"
#include "JobPool.h"
#include "OfflineRenderer.h"
#include "RenderReport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
// A carriage return plus the ANSI erase-to-end-of-line sequence, so the progress line is redrawn
// in place.
constexpr auto clearLine = "\r\033[K";

// Input length in seconds, for the progress line; 0 when it cannot be read.
double inputSeconds (const RenderJob& job, juce::AudioFormatManager& formats)
{
    // An empty input file stands for the demo vocal, which has no length to read here.
    if (job.input == juce::File())
        return 0.0;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (job.input));
    // An unreadable file counts as 0 s, so it adds nothing to the progress totals.
    return reader != nullptr && reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}

juce::String shownPath (const juce::File& file)
{
    if (file == juce::File())
        return "demo vocal";
    const auto relative = file.getRelativePathFrom (juce::File::getCurrentWorkingDirectory());
    // Paths outside the working directory are shown in full, not as a ../ chain.
    return relative.startsWith ("..") ? file.getFullPathName() : relative;
}

FileOutcome render (const RenderOptions& options, const RenderJob& job, const std::function<void (double)>& progress, const std::atomic<bool>& stop)
{
    FileOutcome outcome;
    outcome.job = job;
    // Checked before any work, so no folder is created after a stop.
    if (stop.load())
    {
        outcome.error = "interrupted before it started";
        return outcome;
    }

    auto jobOptions = options;
    jobOptions.input = job.input;
    jobOptions.output = job.output;
    // Only jobs inside the output folder may need their own subfolder created.
    if (job.inOutputFolder && ! job.output.getParentDirectory().createDirectory())
    {
        outcome.status = FileOutcome::Status::failed;
        outcome.error = "cannot create the folder " + job.output.getParentDirectory().getFullPathName();
        return outcome;
    }

    try
    {
        const auto result = renderFile (jobOptions, progress, &stop);
        // Success wins over interruption, and interruption over failure.
        outcome.status = result.ok ? FileOutcome::Status::ok : result.interrupted ? FileOutcome::Status::interrupted : FileOutcome::Status::failed;
        outcome.error = result.ok ? juce::String() : result.interrupted ? juce::String ("interrupted while rendering") : result.error;
        outcome.summary = result.summary;
    }
    catch (const std::exception& e)
    {
        outcome.status = FileOutcome::Status::failed;
        outcome.error = juce::String ("unexpected failure: ") + e.what();
    }
    return outcome;
}

// The last line of a batch: how many of how many succeeded, and what became of the rest.
juce::String tally (const std::vector<FileOutcome>& outcomes)
{
    // One count per status, indexed by the status's integer value.
    int counts[4] {};
    for (const auto& o : outcomes)
        ++counts[(int) o.status];
    const auto ok = counts[(int) FileOutcome::Status::ok], skipped = counts[(int) FileOutcome::Status::skipped];
    const auto failed = counts[(int) FileOutcome::Status::failed], interrupted = counts[(int) FileOutcome::Status::interrupted];

    juce::StringArray details;
    details.add (juce::String (ok) + " rendered");
    if (skipped > 0)
        details.add (juce::String (skipped) + " skipped: complete output exists");
    if (failed > 0)
        details.add (juce::String (failed) + " failed");
    if (interrupted > 0)
        details.add (juce::String (interrupted) + " interrupted");
    // Skipped files count as succeeded; 3 rendered, 1 skipped and 1 failed gives "4 of 5 files
    // succeeded (3 rendered, 1 skipped: complete output exists, 1 failed)".
    return juce::String (ok + skipped) + " of " + juce::String ((int) outcomes.size()) + " files succeeded ("
         + details.joinIntoString (", ") + ")";
}
} // namespace

int runBatch (const RenderOptions& options, BatchConsole console, const std::atomic<bool>& stop)
{
    auto& err = console.err;
    const auto plan = planRenders (options);
    if (! plan.leftOut.isEmpty())
        err << "ferolune-render: left out " << plan.leftOut.size() << " file(s) that are renderer outputs or inside the output folder" << std::endl;
    if (plan.error.isNotEmpty())
    {
        err << "ferolune-render: " << plan.error << std::endl;
        return ExitStatus::usageError;
    }
    // The output folder is created once, before any job, so a failure stops the batch as a usage
    // error.
    if (options.outputFolder != juce::File() && ! options.outputFolder.createDirectory())
    {
        err << "ferolune-render: cannot create the output folder " << options.outputFolder.getFullPathName() << std::endl;
        return ExitStatus::usageError;
    }

    // With more than one job, lines get file-name prefixes and a final tally.
    const bool batch = plan.jobs.size() > 1;
    const auto count = (int) plan.jobs.size();
    std::vector<FileOutcome> outcomes ((size_t) count);
    std::vector<int> pending;
    for (int i = 0; i < count; ++i)
    {
        outcomes[(size_t) i].job = plan.jobs[(size_t) i];
        // Skipped jobs never enter `pending`, so workers see only the pending ones and the
        // progress line counts skipped files as done from the start.
        if (options.skipExisting && isCompleteOutput (plan.jobs[(size_t) i].output))
        {
            outcomes[(size_t) i].status = FileOutcome::Status::skipped;
            err << shownPath (plan.jobs[(size_t) i].input) << ": skipped, " << shownPath (plan.jobs[(size_t) i].output) << " is complete" << std::endl;
        }
        else
            pending.push_back (i);
    }

    std::vector<double> seconds ((size_t) count, 0.0);
    // Input lengths are read only when a progress line will use them.
    if (console.showProgress)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        for (auto i : pending)
            seconds[(size_t) i] = inputSeconds (plan.jobs[(size_t) i], formats);
    }
    // Finished fraction of each file, written by its worker, read for the progress line.
    std::unique_ptr<std::atomic<double>[]> fractions (new std::atomic<double>[(size_t) count]);
    // Set explicitly, since the new array's atomics are not given a value by the new-expression.
    for (int i = 0; i < count; ++i)
        fractions[(size_t) i] = 0.0;

    std::mutex finishedLock;
    std::condition_variable finishedSignal;
    std::deque<int> finished; // indices of outcomes not yet reported

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto drawProgress = [&] (int filesDone) {
        // Files done are those reported plus those skipped. Seconds cover only pending jobs, so
        // skipped audio inflates neither total.
        BatchProgress progress { filesDone + count - (int) pending.size(), count, 0.0, 0.0, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 };
        for (auto i : pending)
        {
            progress.secondsDone += fractions[(size_t) i].load() * seconds[(size_t) i];
            progress.secondsTotal += seconds[(size_t) i];
        }
        err << clearLine << progress.line() << std::flush;
    };

    {
        // jobs = 0 uses one worker per hardware thread. The std::max guards the case where
        // hardware_concurrency reports 0.
        const auto workers = options.jobs > 0 ? options.jobs : (int) std::max (1u, std::thread::hardware_concurrency());
        // The pool hands out indices into `pending`, which map back to job and outcome slots.
        JobPool pool (workers, (int) pending.size(), [&] (int k) {
            const auto i = pending[(size_t) k];
            auto outcome = render (options, plan.jobs[(size_t) i], [&fractions, i] (double f) { fractions[(size_t) i] = f; }, stop);
            // Set to 1 whatever the outcome, so a failed or interrupted file no longer shows as
            // partly done.
            fractions[(size_t) i] = 1.0;
            // The outcome is stored under the same lock that guards `finished`, so the reporting
            // thread sees it complete once it takes the index.
            std::lock_guard<std::mutex> lock (finishedLock);
            outcomes[(size_t) i] = std::move (outcome);
            finished.push_back (i);
            finishedSignal.notify_one();
        });

        // This thread alone writes to the console, so lines never interleave.
        for (int reported = 0; reported < (int) pending.size();)
        {
            std::deque<int> ready;
            {
                std::unique_lock<std::mutex> lock (finishedLock);
                // Wakes at least every 200 ms so the progress line keeps moving while nothing
                // finishes.
                finishedSignal.wait_for (lock, std::chrono::milliseconds (200), [&] { return ! finished.empty(); });
                // Takes every finished index at once and leaves the shared queue empty for the
                // workers.
                ready.swap (finished);
            }
            if (console.showProgress && ! ready.empty())
                err << clearLine;
            for (auto i : ready)
            {
                const auto& outcome = outcomes[(size_t) i];
                const auto name = batch ? shownPath (outcome.job.input) + ": " : juce::String();
                // Only rendered files print a summary and their path on standard output;
                // interrupted ones are printed only in the tally.
                if (outcome.status == FileOutcome::Status::ok)
                {
                    err << name << describe (outcome.summary) << std::endl;
                    console.out << outcome.job.output.getFullPathName() << std::endl;
                }
                else if (outcome.status == FileOutcome::Status::failed)
                    err << "ferolune-render: " << name << outcome.error << std::endl;
            }
            reported += (int) ready.size();
            if (console.showProgress)
                drawProgress (reported);
        }
    }
    if (console.showProgress)
        err << clearLine << std::flush;

    // A stop takes precedence over failures in the exit status.
    const bool anyFailed = std::any_of (outcomes.begin(), outcomes.end(), [] (const FileOutcome& o) { return o.status == FileOutcome::Status::failed; });
    auto status = stop.load() ? ExitStatus::interrupted : anyFailed ? ExitStatus::someFailed : ExitStatus::allRendered;
    // A single-file run prints a tally only when it was interrupted.
    if (batch || stop.load())
        err << "ferolune-render: " << (stop.load() ? "interrupted; " : "") << tally (outcomes) << std::endl;

    if (options.report != juce::File())
    {
        // A report that cannot be written turns a clean run into someFailed, but leaves other
        // statuses as they are.
        if (auto error = writeReport (options.report, options, outcomes, status); error.isNotEmpty())
        {
            err << "ferolune-render: " << error << std::endl;
            if (status == ExitStatus::allRendered)
                status = ExitStatus::someFailed;
        }
    }
    return status;
}
