#pragma once

#include "parameters/QuiescenceGuard.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

// The model side of one plug-in parameter: identity, limits, default, and two
// callbacks. `callback` pushes a value into the audio processing (it runs on
// whatever thread changed the value); `uiCallback` shows a value on the bound
// editor control and only ever runs on the message thread.
template <typename T>
class Parameter
{
    static_assert (std::is_same_v<T, float> || std::is_same_v<T, bool>, "float or bool parameters only");

public:
    using Callback = std::function<void (T)>;

    Parameter() { range = makeRange (minimum, maximum); }

    Parameter (const juce::String& identifier, const juce::String& displayName, T min, T max, T defaultVal)
    {
        setIdentity (identifier, displayName, min, max, defaultVal);
    }

    // any thread: pushes the value into the audio processing.
    virtual void callCallback (T value)
    {
        QuiescenceGuard::Use use (callbackGuard);
        (*callback.load (std::memory_order_seq_cst)) (value);
    }

    // any thread: shows the value on the bound control. On the message thread
    // at once; from any other thread only a flag is raised, and the message
    // thread shows the value current then (deliverPendingUiUpdate), so a host thread (or the
    // audio thread, where VST3 and LV2 deliver automation) never allocates,
    // locks or reaches a control that may be gone. The message thread is known
    // as the thread that bound the control: JUCE's isThisTheMessageThread()
    // takes a mutex, which the audio thread must never do.
    virtual void callUiCallback (T value)
    {
        if (std::this_thread::get_id() == uiThread.load (std::memory_order_acquire))
        {
            uiCallback (value);
            return;
        }

        uiUpdatePending.store (true, std::memory_order_release);
    }

    virtual ~Parameter() { delete callback.load(); }

    // message thread: if another thread posted a value, shows the value
    // currentValue() returns now. Showing the posted value instead could bring
    // back an older value than one the message thread set since.
    template <typename CurrentValue>
    void deliverPendingUiUpdate (CurrentValue&& currentValue)
    {
        if (uiUpdatePending.exchange (false, std::memory_order_acquire))
            uiCallback (currentValue());
    }

    // Replaces the audio callback; returns once no thread still runs the old one.
    void setCallback (Callback newCallback)
    {
        auto* fresh = new Callback (newCallback ? std::move (newCallback) : Callback (doNothing));
        auto* old = callback.exchange (fresh, std::memory_order_seq_cst);
        callbackGuard.waitForUsersToLeave();
        delete old;
    }

    // message thread
    void setUiCallback (Callback newCallback)
    {
        uiCallback = newCallback ? std::move (newCallback) : Callback (doNothing);
        uiThread.store (std::this_thread::get_id(), std::memory_order_release);
    }

    void clearCallback() { setCallback (doNothing); }
    void clearUiCallback() { setUiCallback (doNothing); }

    // Float parameters only: identity, limits and default; spaces in the name become "_".
    void configure (const juce::String& identifier, const juce::String& displayName, T min, T max, T defaultVal)
    {
        static_assert (std::is_same_v<T, float>, "configure is for float parameters");
        setIdentity (identifier, displayName, min, max, defaultVal);
    }

    // Bool parameters only: identity and default of a switch (limits false and true).
    void configureSwitch (const juce::String& identifier, const juce::String& displayName, bool defaultVal)
    {
        static_assert (std::is_same_v<T, bool>, "configureSwitch is for bool parameters");
        setIdentity (identifier, displayName, false, true, defaultVal);
    }

    T clamp (T v) const noexcept
    {
        if constexpr (std::is_same_v<T, bool>)
            return v;
        else
            return juce::jlimit (minimum, maximum, std::isnan (v) ? 0.0f : v); // NaN reads as 0, like non-numeric text
    }

    // Plain value -> the host's 0-1 scale (0 when the limits are equal).
    float normalise (T v) const noexcept
    {
        if constexpr (std::is_same_v<T, bool>)
            return v ? 1.0f : 0.0f;
        else
            return maximum == minimum ? 0.0f : (v - minimum) / (maximum - minimum);
    }

    // The host's 0-1 scale -> plain value; not clamped. Bool: rounded, non-zero is true.
    T denormalise (float n) const noexcept
    {
        if constexpr (std::is_same_v<T, bool>)
            return std::round (n) != 0.0f;
        else
            return maximum == minimum ? minimum : minimum + (maximum - minimum) * n;
    }

    juce::String id;
    juce::String name;
    T minimum = T {};
    T maximum = std::is_same_v<T, bool> ? T (1) : T {};
    T defaultValue = T {};
    juce::NormalisableRange<float> range;
    bool inPreset = true;

private:
    static void doNothing (T) {}

    static juce::NormalisableRange<float> makeRange (T min, T max)
    {
        // Continuous and linear for floats; steps of 1 for the switch.
        return { (float) min, (float) max, std::is_same_v<T, bool> ? 1.0f : 0.0f };
    }

    void setIdentity (const juce::String& identifier, const juce::String& displayName, T min, T max, T defaultVal)
    {
        id = identifier;
        name = displayName.replaceCharacter (' ', '_');
        minimum = min;
        maximum = max;
        defaultValue = defaultVal;
        range = makeRange (min, max);
    }

    std::atomic<Callback*> callback { new Callback (doNothing) };
    QuiescenceGuard callbackGuard;
    Callback uiCallback { doNothing };
    std::atomic<std::thread::id> uiThread {};
    std::atomic<bool> uiUpdatePending { false };
};
