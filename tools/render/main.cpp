#include "BatchRenderer.h"
#include "OfflineRenderer.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
// Set by SIGINT (Ctrl-C) or SIGTERM (kill, a job runner's time limit): running
// renders stop and remove their temporary files, finished outputs stay.
std::atomic<bool> stopRequested { false };
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void requestStop (int signal)
{
    stopSignal = signal;
    stopRequested.store (true);
    // A second press ends the process at once.
    std::signal (signal, SIG_DFL);
}
} // namespace

int main (int argc, char** argv)
{
    static_assert (std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseRenderOptions (arguments, juce::File::getCurrentWorkingDirectory());
    if (! parsed.options)
    {
        std::cerr << "ferolune-render: " << parsed.error << std::endl;
        return ExitStatus::usageError;
    }

    const auto& options = *parsed.options;
    if (options.help)
    {
        std::cout << renderUsage();
        return 0;
    }
    if (options.listPresets)
    {
        for (const auto& name : factoryPresetNames())
            std::cout << name << "\n";
        return 0;
    }

    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);
    // A reader of the path list that goes away (| head -1) must not kill the
    // batch halfway, leaving temporary files behind; the renders carry on.
    std::signal (SIGPIPE, SIG_IGN);

    // Long renders show progress when someone is watching.
    const bool showProgress = options.progress || isatty (STDERR_FILENO);
    const auto status = runBatch (options, { std::cout, std::cerr, showProgress }, stopRequested);
    // The shell's convention: 128 + the signal's number (130 for Ctrl-C).
    return status == ExitStatus::interrupted && stopSignal != 0 ? 128 + stopSignal : status;
}
