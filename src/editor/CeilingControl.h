#pragma once

#include "editor/SettingControl.h"

#include <functional>
#include <optional>

// The top bar's output ceiling control: a SettingControl that reads "CEIL
// -1.0" or "CEIL OFF", and a small lamp beside it that lights while the
// ceiling turns the output down. A click switches the ceiling off, or on at
// the value the processor keeps for that (-1.0 dBTP at first). While on,
// dragging, the mouse wheel and the arrow keys move it in steps of 0.1 dB
// (1 dB with Shift); a double-click returns it to -1.0.
// message thread
class CeilingControl final : public SettingControl
{
public:
    struct Source
    {
        std::function<std::optional<float>()> read;        // the ceiling in dBTP, or none while off
        std::function<void (std::optional<float>)> write;  // sets it
        std::function<float()> gainReductionDb;            // the ceiling's current gain reduction
        std::function<float()> switchBackValue;            // the ceiling a click switches on to
    };

    CeilingControl (Source source, EditorLanguage language, const juce::Font& font);

    // Shows the ceiling and the lamp as the processor has them now (a restored state, a host).
    void refresh() override;

    bool isLampLit() const noexcept { return lampLit; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The caption for a setting: "CEIL -1.0" (typographic minus) or "CEIL OFF".
    static juce::String captionFor (std::optional<float> ceiling, EditorLanguage language);

private:
    std::function<float()> gainReductionDb;
    bool lampLit = false;
};
