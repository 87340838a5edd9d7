#pragma once

#include "parameters/Parameter.h"
#include "parameters/SliderResetMethod.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The host side of one parameter: registered with the host, holds the current
// value, converts between the host's 0-1 scale and the parameter's range, and
// forwards every change to its model Parameter's callbacks. Lives as long as
// the processor; re-pointed at a fresh Parameter when the chain is rebuilt.
template <typename T>
class ParameterValue : public juce::RangedAudioParameter
{
public:
    explicit ParameterValue (Parameter<T>& model)
        : juce::RangedAudioParameter (juce::ParameterID { model.id, 1 }, model.name),
          parameter (&model),
          value (model.defaultValue),
          normalisedValue (model.normalise (model.defaultValue))
    {
        model.callCallback (model.defaultValue);
        sendValueChangedMessageToListeners (normalisedValue.load());
    }

    // ---- host interface -------------------------------------------------
    float getValue() const override { return normalisedValue.load (std::memory_order_relaxed); }

    // any host thread, including the audio thread. A non-finite value is
    // ignored: VST3 hosts pass normalised values through unchecked and JUCE's
    // LV2 client clamps finite values only, so NaN would reach the sound.
    void setValue (float newNormalised) override
    {
        if (! std::isfinite (newNormalised))
            return;

        QuiescenceGuard::Use use (parameterGuard);
        auto* p = parameter.load (std::memory_order_seq_cst);
        normalisedValue.store (newNormalised, std::memory_order_relaxed);
        const auto plain = p->denormalise (newNormalised);
        value.store (plain, std::memory_order_relaxed);
        p->callCallback (plain);
        p->callUiCallback (plain);
    }

    float getDefaultValue() const override
    {
        QuiescenceGuard::Use use (parameterGuard);
        auto* p = parameter.load (std::memory_order_seq_cst);
        return p->normalise (p->defaultValue);
    }

    juce::String getName (int maximumStringLength) const override
    {
        return maximumStringLength <= 0 ? juce::String() : juce::AudioProcessorParameterWithID::name.substring (0, maximumStringLength);
    }

    juce::String getLabel() const override { return {}; }
    bool isDiscrete() const override { return false; }
    bool isBoolean() const override { return std::is_same_v<T, bool>; }

    float getValueForText (const juce::String& text) const override
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            return text.retainCharacters ("-0123456789.").getFloatValue() < 0.5f ? 0.0f : 1.0f;
        }
        else
        {
            // The number the text starts with, on the host's 0-1 scale: hosts pass
            // it straight to setValue, so it is clamped, and "nan" reads as 0.
            const auto v = text.getDoubleValue();
            return std::isnan (v) ? 0.0f : (float) juce::jlimit (0.0, 1.0, v);
        }
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return rangeCopy; }

    // ---- plug-in side ------------------------------------------------------
    T getPlainValue() const noexcept { return value.load (std::memory_order_relaxed); }

    // message thread (editor, preset, state): store a clamped value, run the
    // callbacks and tell the host when the value really changed. Telling it
    // about an unchanged value is not harmless: JUCE's VST3 client, off the
    // message thread, sends such news one process call late as an edit of the
    // plug-in's, which overwrites whatever the host set in between.
    void setPlainValueAndNotify (T newValue, bool updateUi)
    {
        QuiescenceGuard::Use use (parameterGuard);
        auto* p = parameter.load (std::memory_order_seq_cst);
        const auto clamped = p->clamp (newValue);
        const auto previousNormalised = normalisedValue.load (std::memory_order_relaxed);
        value.store (clamped, std::memory_order_relaxed);
        const auto normalised = p->normalise (clamped);
        normalisedValue.store (normalised, std::memory_order_relaxed);
        p->callCallback (clamped);
        if (updateUi)
            p->callUiCallback (clamped);
        if (normalised != previousNormalised)
            sendValueChangedMessageToListeners (normalised);
    }

    // Pushes the current value through the audio callback.
    void pushValue()
    {
        QuiescenceGuard::Use use (parameterGuard);
        parameter.load (std::memory_order_seq_cst)->callCallback (getPlainValue());
    }

    // Runs f(Parameter<T>&) on the current model parameter, safely against a re-point.
    template <typename Function>
    decltype (auto) withParameter (Function&& f) const
    {
        QuiescenceGuard::Use use (parameterGuard);
        return f (*parameter.load (std::memory_order_seq_cst));
    }

    // Rebuild thread: point at the new model parameter; returns once no thread
    // can still be using the old one. Then pushes the value into the new one.
    // The host is told nothing: no value changed.
    void repoint (Parameter<T>& fresh)
    {
        parameter.store (&fresh, std::memory_order_seq_cst);
        parameterGuard.waitForUsersToLeave();
        const auto current = getPlainValue();
        fresh.callCallback (current);
        fresh.callUiCallback (current);
    }

    // message thread: delivers a UI update posted from another thread,
    // showing the value as it is now (a newer message-thread value may have
    // landed since the post).
    void deliverPendingUiUpdate()
    {
        withParameter ([this] (Parameter<T>& p) { p.deliverPendingUiUpdate ([this] { return getPlainValue(); }); });
    }

    // message thread: binds an editor slider (float parameters). Each of its
    // gestures (a drag, a wheel notch, a key press, a double-click) reaches
    // the host as a change gesture.
    void recognizeSlider (juce::Slider* slider, RTPreset::SliderResetMethod method, double interval)
    {
        static_assert (std::is_same_v<T, float>, "sliders bind float parameters");
        if (slider == nullptr)
            return;

        const auto [minimum, maximum, defaultValue] = withParameter ([] (Parameter<T>& p) {
            return std::make_tuple (p.minimum, p.maximum, p.defaultValue);
        });

        const auto decimals = slider->getNumDecimalPlacesToDisplay();
        slider->setRange ((double) minimum, (double) maximum, interval);
        slider->setNumDecimalPlacesToDisplay (decimals);

        applyResetMethod (*slider, method, (double) defaultValue);

        slider->onValueChange = [this, slider] {
            setPlainValueAndNotify ((float) slider->getValue(), false);
        };
        slider->onDragStart = [this] { beginChangeGesture(); };
        slider->onDragEnd = [this] { endChangeGesture(); };

        juce::Component::SafePointer<juce::Slider> safeSlider (slider);
        withParameter ([safeSlider] (Parameter<T>& p) {
            p.setUiCallback ([safeSlider] (T v) {
                if (auto* s = safeSlider.getComponent())
                    s->setValue ((double) v, juce::dontSendNotification);
            });
        });

        withParameter ([this] (Parameter<T>& p) { p.callUiCallback (getPlainValue()); });
    }

    // message thread: binds an editor toggle button (bool parameters); a
    // click reaches the host as a change gesture.
    void recognizeButton (juce::Button* button)
    {
        static_assert (std::is_same_v<T, bool>, "buttons bind bool parameters");
        if (button == nullptr)
            return;

        button->setClickingTogglesState (true);
        button->onClick = [this, button] {
            beginChangeGesture();
            setPlainValueAndNotify (button->getToggleState(), false);
            endChangeGesture();
        };

        juce::Component::SafePointer<juce::Button> safeButton (button);
        withParameter ([safeButton] (Parameter<T>& p) {
            p.setUiCallback ([safeButton] (T v) {
                if (auto* b = safeButton.getComponent())
                    b->setToggleState (v, juce::dontSendNotification);
            });
        });

        withParameter ([this] (Parameter<T>& p) { p.callUiCallback (getPlainValue()); });
    }

private:
    static void applyResetMethod (juce::Slider& slider, RTPreset::SliderResetMethod method, double resetValue)
    {
        using Keys = juce::ModifierKeys;
        switch (method)
        {
            case RTPreset::DoubleClickOrAltClick:   slider.setDoubleClickReturnValue (true, resetValue, Keys::altModifier); break;
            case RTPreset::AltClickDisabled:        slider.setDoubleClickReturnValue (false, resetValue, Keys::altModifier); break;
            case RTPreset::DoubleClick:             slider.setDoubleClickReturnValue (true, resetValue, Keys::noModifiers); break;
            case RTPreset::RightClickDisabled:      slider.setDoubleClickReturnValue (false, resetValue, Keys::rightButtonModifier); break;
            case RTPreset::ShiftClickDisabled:      slider.setDoubleClickReturnValue (false, resetValue, Keys::shiftModifier); break;
            case RTPreset::DoubleClickOrShiftClick: slider.setDoubleClickReturnValue (true, resetValue, Keys::shiftModifier); break;
            case RTPreset::ShiftAltClickDisabled:   slider.setDoubleClickReturnValue (false, resetValue, Keys::shiftModifier | Keys::altModifier); break;
            case RTPreset::NoReset:                 slider.setDoubleClickReturnValue (false, resetValue, Keys::noModifiers); break;
            default: break;
        }
    }

    std::atomic<Parameter<T>*> parameter;
    mutable QuiescenceGuard parameterGuard;
    std::atomic<T> value;
    std::atomic<float> normalisedValue;
    // Every parameter set is built from the same definitions, so the range never changes.
    const juce::NormalisableRange<float> rangeCopy { parameter.load()->range };
};
