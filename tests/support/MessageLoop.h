#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <thread>

namespace juce
{
// JUCE's own single step of the Linux message loop (juce_events). Declared
// here because the public loop runner exists only with modal loops enabled,
// which the plug-in does not need.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Runs the message loop on the calling (message) thread until `done` returns
// true or the time runs out; returns the final value of `done`.
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return done();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Lets pending asynchronous messages (and timers) run for the given time.
inline void pumpMessages (int milliseconds = 20)
{
    runMessageLoopUntil ([] { return false; }, milliseconds);
}
