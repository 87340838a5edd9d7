/*
 * Tests ParameterValue, the host-facing parameter that wraps one model Parameter: conversion
 * between the host's normalised scale and plain units, names and texts, and bindings to a slider
 * or toggle button. Bound records what reaches the model's audio callback, so a test can tell what
 * the audio side received apart from what a control or host listener saw. A value set from another
 * std::thread reaches the audio callback at once but reaches a control only through
 * deliverPendingUiUpdate, called on the test's own thread, which serves as the message thread.
 */
#include "parameters/FeroluneParameters.h"
#include "parameters/ParameterValue.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// One host parameter over one model parameter, with the audio callback recorded.
template <typename T>
struct Bound
{
    // The callback goes in before the ParameterValue exists, because its construction pushes the
    // default; in the other order that first push would not be recorded.
    Bound (Parameter<T>& p) : model (p)
    {
        model.setCallback ([this] (T v) { lastPushed = v; ++pushes; });
        value = std::make_unique<ParameterValue<T>> (model);
    }

    Parameter<T>& model;
    std::unique_ptr<ParameterValue<T>> value;
    T lastPushed {};
    // Counts every push, including the one made at construction.
    int pushes = 0;
};

struct HostListener : juce::AudioProcessorParameter::Listener
{
    // Keeps the normalised value the host is told about, not the plain one.
    void parameterValueChanged (int, float v) override { last = v; ++changes; }
    void parameterGestureChanged (int, bool) override {}
    float last = -1.0f;
    int changes = 0;
};
} // namespace

TEST (ParameterValue, ConvertsBetweenHostScaleAndPlainUnits)
{
    auto set = createFeroluneParameterSet();
    Bound<float> power (set->get<powerIndex>());
    // Power's plain range is 0 to 1, the same as its normalised one; input gain maps 0..1 linearly
    // onto -20..20, so its default of 0 is normalised 0.5.
    Bound<float> inputGain (set->get<inputGainIndex>());

    EXPECT_FLOAT_EQ (power.value->getValue(), 0.15f);
    EXPECT_FLOAT_EQ (power.lastPushed, 0.15f); // construction pushes the default
    EXPECT_FLOAT_EQ (inputGain.value->getDefaultValue(), 0.5f);

    struct Case { float normalised, plainPower, plainGain; };
    // For example 0.25 on input gain: -20 + 0.25 × 40 = -10.
    for (auto c : { Case { 0.0f, 0.0f, -20.0f }, Case { 0.25f, 0.25f, -10.0f }, Case { 0.5f, 0.5f, 0.0f }, Case { 1.0f, 1.0f, 20.0f } })
    {
        power.value->setValue (c.normalised);
        inputGain.value->setValue (c.normalised);
        EXPECT_FLOAT_EQ (power.value->getPlainValue(), c.plainPower);
        EXPECT_FLOAT_EQ (power.lastPushed, c.plainPower);
        EXPECT_FLOAT_EQ (inputGain.lastPushed, c.plainGain);
        EXPECT_FLOAT_EQ (inputGain.value->getValue(), c.normalised);
    }

    // A host value is not clamped before conversion.
    power.value->setValue (1.5f);
    EXPECT_FLOAT_EQ (power.lastPushed, 1.5f);
}

TEST (ParameterValue, GenderRoundsHalfAwayFromZero)
{
    auto set = createFeroluneParameterSet();
    Bound<bool> gender (set->get<genderIndex>());
    EXPECT_TRUE (gender.value->isBoolean());
    EXPECT_EQ (gender.value->getNumSteps(), 2);

    gender.value->setValue (0.49f);
    EXPECT_FALSE (gender.lastPushed);
    // 0.5 lies exactly halfway and rounds up to true; 0.49 rounds down to false.
    gender.value->setValue (0.5f);
    EXPECT_TRUE (gender.lastPushed);
    // getValue returns the normalised 0.5 that was set, not 1.0 for true.
    EXPECT_FLOAT_EQ (gender.value->getValue(), 0.5f);
}

TEST (ParameterValue, TextNameAndDefaultsFollowTheHostRules)
{
    auto set = createFeroluneParameterSet();
    Bound<float> doubler (set->get<doublerIndex>());
    Bound<float> inputGain (set->get<inputGainIndex>());
    Bound<bool> gender (set->get<genderIndex>());

    // getName cuts the name to the length asked for: 3 gives three characters, 0 gives none, and a
    // length past the end gives the whole name.
    EXPECT_EQ (doubler.value->getName (3), "Dou");
    EXPECT_EQ (doubler.value->getName (0), "");
    EXPECT_EQ (inputGain.value->getName (100), "Input_Gain");
    EXPECT_EQ (doubler.value->getParameterID(), "DB");
    EXPECT_EQ (doubler.value->getLabel(), "");
    EXPECT_FALSE (doubler.value->isDiscrete());

    // Text that is not a number reads as 0; for gender a number followed by other text still
    // counts, and 0.2 rounds to false.
    EXPECT_FLOAT_EQ (doubler.value->getValueForText ("0.75"), 0.75f);
    EXPECT_FLOAT_EQ (doubler.value->getValueForText ("abc"), 0.0f);
    EXPECT_FLOAT_EQ (gender.value->getValueForText ("1.0 (on)"), 1.0f);
    EXPECT_FLOAT_EQ (gender.value->getValueForText ("0.2"), 0.0f);

    // The text is the normalised value with two decimals, so input gain at 0 reads 0.50.
    EXPECT_EQ (doubler.value->getCurrentValueAsText(), "0.15");
    EXPECT_EQ (inputGain.value->getCurrentValueAsText(), "0.50");
}

TEST (ParameterValueSlider, BindingClampsAndNotifiesTheHostWithoutEchoingTheSlider)
{
    auto set = createFeroluneParameterSet();
    Bound<float> gain (set->get<outputGainIndex>());
    HostListener host;
    gain.value->addListener (&host);

    juce::Slider slider;
    slider.setNumDecimalPlacesToDisplay (3);
    // The binding takes the slider's range from the parameter and its interval from the last
    // argument, and leaves the decimal places as set.
    gain.value->recognizeSlider (&slider, RTPreset::DoubleClickOrShiftClick, 1.0);
    EXPECT_EQ (slider.getMinimum(), -20.0);
    EXPECT_EQ (slider.getMaximum(), 20.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getNumDecimalPlacesToDisplay(), 3);

    // JUCE's slider would clamp itself; the binding clamps whatever it reads.
    slider.setRange (-40.0, 40.0, 1.0);
    // The widened slider keeps -30, so the -20 the parameter holds comes from the binding's clamp;
    // the host hears normalised 0.0.
    slider.setValue (-30.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (gain.value->getPlainValue(), -20.0f);
    EXPECT_FLOAT_EQ (gain.lastPushed, -20.0f);
    EXPECT_FLOAT_EQ (host.last, 0.0f);

    // A host change moves the slider (this is the message thread).
    gain.value->setValue (0.75f);
    // Normalised 0.75 is -20 + 0.75 × 40 = 10; the slider moves at once because setValue runs on
    // the message thread.
    EXPECT_DOUBLE_EQ (slider.getValue(), 10.0);
    gain.value->removeListener (&host);
}

TEST (ParameterValueSlider, ResetMethodsMapOntoTheSlidersDoubleClickReturn)
{
    using Keys = juce::ModifierKeys;
    struct Case { int method; bool enabled; int modifiers; };
    // Only methods 1, 3 and 6 enable double-click return, each with its own modifiers; the return
    // value is the 0.0 passed to recognizeSlider.
    const Case cases[] = { { 1, true, Keys::altModifier }, { 2, false, Keys::altModifier }, { 3, true, 0 },
                           { 4, false, Keys::rightButtonModifier }, { 5, false, Keys::shiftModifier },
                           { 6, true, Keys::shiftModifier }, { 7, false, Keys::shiftModifier | Keys::altModifier },
                           { 8, false, 0 } };

    auto set = createFeroluneParameterSet();
    Bound<float> gain (set->get<inputGainIndex>());
    for (auto c : cases)
    {
        SCOPED_TRACE (c.method);
        juce::Slider slider;
        gain.value->recognizeSlider (&slider, (RTPreset::SliderResetMethod) c.method, 0.0);
        EXPECT_EQ (slider.isDoubleClickReturnEnabled(), c.enabled);
        EXPECT_EQ (slider.getDoubleClickReturnValue(), 0.0);
        // Cleared while this iteration's slider still exists, before it leaves scope.
        gain.model.clearUiCallback();
    }

    juce::Slider untouched;
    untouched.setDoubleClickReturnValue (true, 3.0);
    // 15 is no method but still a value of the enumeration (its values span
    // four bits); a value past that would be undefined behaviour.
    gain.value->recognizeSlider (&untouched, (RTPreset::SliderResetMethod) 15, 0.0);
    // An unknown method leaves the slider's own return value of 3.0 in place.
    EXPECT_EQ (untouched.getDoubleClickReturnValue(), 3.0);
    gain.model.clearUiCallback();
}

TEST (ParameterValueButton, BindingTogglesAndFollowsTheHost)
{
    auto set = createFeroluneParameterSet();
    Bound<bool> gender (set->get<genderIndex>());
    juce::ToggleButton button;
    gender.value->recognizeButton (&button);
    EXPECT_FALSE (button.getToggleState());

    // triggerClick delivers the click as a message, so the value arrives only once the message
    // loop runs.
    button.triggerClick();
    runMessageLoopUntil ([&] { return gender.lastPushed; });
    EXPECT_TRUE (gender.value->getPlainValue());
    EXPECT_FLOAT_EQ (gender.value->getValue(), 1.0f);

    gender.value->setValue (0.0f);
    // A host change on the message thread updates the button at once.
    EXPECT_FALSE (button.getToggleState());
}

TEST (ParameterValueSlider, HostChangesFromAnotherThreadReachTheSliderOnlyOnTheMessageThread)
{
    auto set = createFeroluneParameterSet();
    Bound<float> power (set->get<powerIndex>());
    auto slider = std::make_unique<juce::Slider>();
    power.value->recognizeSlider (slider.get(), RTPreset::ShiftClickDisabled, 0.0);

    std::thread host ([&] { power.value->setValue (0.5f); });
    host.join();
    EXPECT_FLOAT_EQ (power.lastPushed, 0.5f);            // audio side at once
    // The slider stays at the 0.15 default until the pending update is delivered.
    EXPECT_NEAR (slider->getValue(), 0.15, 1e-6);         // control not yet
    power.value->deliverPendingUiUpdate();
    EXPECT_NEAR (slider->getValue(), 0.5, 1e-6);

    // A control that is gone is never reached, even with an update pending.
    std::thread later ([&] { power.value->setValue (0.9f); });
    later.join();
    slider.reset();
    // Passes as long as this delivery returns.
    power.value->deliverPendingUiUpdate();
}

// A value posted from a host thread is delivered as the parameter's value at
// delivery: a newer message-thread value set in between is never replaced by
// the older posted one (the control would show A while the sound is B).
TEST (ParameterValueSlider, PendingDeliveryShowsTheCurrentValueNotAnOlderPost)
{
    auto set = createFeroluneParameterSet();
    Bound<float> power (set->get<powerIndex>());
    juce::Slider slider;
    power.value->recognizeSlider (&slider, RTPreset::ShiftClickDisabled, 0.0);

    std::thread automation ([&] { power.value->setValue (0.3f); }); // A, while nobody delivers
    automation.join();
    power.value->setPlainValueAndNotify (0.8f, true);               // B: a restore on the message thread
    EXPECT_NEAR (slider.getValue(), 0.8, 1e-6);

    // Delivery reads the parameter's value at that moment, 0.8, not the 0.3 that was posted.
    power.value->deliverPendingUiUpdate();
    EXPECT_NEAR (slider.getValue(), 0.8, 1e-6);
    EXPECT_FLOAT_EQ (power.value->getPlainValue(), 0.8f);
}
