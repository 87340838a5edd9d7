#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Runs the message loop on the calling (message) thread until `done` returns
// true or the time runs out; returns the final value of `done`.
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Lets pending asynchronous messages run for the given time.
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
