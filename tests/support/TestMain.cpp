#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// JUCE's message manager exists for the whole run, so parameter UI callbacks,
// timers and components behave as in a host; tests that need the message loop
// pump it themselves (see MessageLoop.h).
int main (int argc, char** argv)
{
    // With DISPLAY unset JUCE connects to ":0.0", and whatever X server comes and
    // goes there (another test's Xvfb) would take this process down with it.
    // The editor tests render headlessly and need no display at all.
    setenv ("DISPLAY", ":no-display", 0);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
