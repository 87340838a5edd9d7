// ferolune-measure: measures what each control does, through the plug-in's
// processor driven as a host drives it, and writes CSV files for the plots.
#include "MeasurementPlan.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr const char* usage = "usage: ferolune-measure [--quick] [--verbose] OUTPUT_FOLDER\n"
                              "  --quick    one macro at three values with short signals (a check of the pipeline)\n";
}

int main (int argc, char** argv)
{
    // Sets up JUCE's application services for the lifetime of main.
    juce::ScopedJuceInitialiser_GUI juce;
    bool quick = false, verbose = false;
    juce::File folder;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (argument == "--quick")
            quick = true;
        else if (argument == "--verbose")
            verbose = true;
        else if (argument.startsWith ("-") || folder != juce::File())
        {
            std::cerr << usage;
            return 2;
        }
        else
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
    }
    // A run without a folder argument is also a usage error.
    if (folder == juce::File())
    {
        std::cerr << usage;
        return 2;
    }

    // An empty error string means every measurement was written; otherwise exit 1.
    const auto error = runMeasurements (quick ? MeasurementPlan::quick() : MeasurementPlan::full(), folder, verbose);
    if (error.isNotEmpty())
    {
        std::cerr << "ferolune-measure: " << error << std::endl;
        return 1;
    }
    return 0;
}
