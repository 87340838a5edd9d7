#pragma once

#include "editor/SettingControl.h"

#include <functional>

// MATCH and RIDE, the two loudness settings: a SettingControl whose button
// fills the top of the control, and under it, while the setting is on, the
// gain its stage applies now ("+3.2 dB") in the meters' figures' grey.
// refresh() reads that gain again; the editor's timer calls it, and the line
// changes (and repaints) only when the gain shown does.
// message thread
class LoudnessControl final : public SettingControl
{
public:
    // The button gets `buttonId`, its caption `buttonId` + "Label" and the gain line `buttonId` + "Gain".
    LoudnessControl (Setting setting, Caption caption, std::function<float()> gainDb, const juce::String& buttonId,
                     const juce::Font& font);

    void refresh() override;
    void resized() override;

    const juce::Label& getGainLine() const noexcept { return gainLine; }

    // MATCH's caption: "MATCH" while on (its gain shows under it), "MATCH OFF".
    static juce::String matchCaption (bool on, EditorLanguage language);
    // RIDE's caption: its target, "RIDE −18.0", or "RIDE OFF".
    static juce::String rideCaption (std::optional<float> targetLufs, EditorLanguage language);
    // The gain line: "+3.2 dB", "−9.4 dB", "0.0 dB": one decimal always, so
    // the figure keeps its width while it moves; typographic minus.
    static juce::String gainText (float decibels);

private:
    std::function<float()> gainDb;
    juce::Label gainLine;
    // The gain shown, in tenths of a decibel; none while off.
    std::optional<int> shownTenths;
};
