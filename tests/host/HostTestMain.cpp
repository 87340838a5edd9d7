#include "AudioThreadWatch.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>
#include <memory>

int main (int argc, char** argv)
{
    // Listing the tests (CTest's discovery) needs no screen.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp (argv[i], "--gtest_list_tests") == 0;

    // Plug-in editors need an X display; the server starts before JUCE (ours
    // and the plug-in's) looks for one.
    std::unique_ptr<VirtualDisplay> display;
    if (! listing)
        display = std::make_unique<VirtualDisplay>();

    AudioThreadWatch::warmUp();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
