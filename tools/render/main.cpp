#include "OfflineRenderer.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

namespace
{
// A bar on standard error, redrawn in place.
void drawProgress (double fraction)
{
    constexpr int width = 40;
    const auto filled = (int) (fraction * width);
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
              << (int) (fraction * 100.0) << "%" << std::flush;
    if (fraction >= 1.0)
        std::cerr << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseRenderOptions (arguments, juce::File::getCurrentWorkingDirectory());
    if (! parsed.options)
    {
        std::cerr << "ferolune-render: " << parsed.error << std::endl;
        return 2;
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

    // Long renders show a bar when someone is watching.
    const bool showProgress = options.progress || isatty (STDERR_FILENO);
    std::function<void (double)> progress;
    if (showProgress)
        progress = drawProgress;

    const auto result = renderFile (options, progress);
    if (! result.ok)
    {
        if (showProgress)
            std::cerr << std::endl;
        std::cerr << "ferolune-render: " << result.error << std::endl;
        return 1;
    }

    std::cerr << describe (result.summary) << std::endl;
    std::cout << options.output.getFullPathName() << std::endl;
    return 0;
}
