#pragma once

#include "parameters/Preset.h"
#include "presets/PresetHandlerBase.h"

// The preset box over one parameter record: presets load into the record's
// parameters and are saved from them; the name lives in the record's
// CurrentPreset. The record must outlive the box.
template <typename Set>
class PresetHandler : public PresetHandlerBase
{
public:
    using Record = typename Set::Preset;

    // userDataRoot: where the default preset folder lives.
    explicit PresetHandler (Record& record, const juce::File& userDataRoot = userApplicationDataRoot())
        : PresetHandlerBase (record.getCurrentPreset(), userDataRoot), preset (&record)
    {
        setUp();
    }

protected:
    void applyPreset (const juce::XmlElement& root) override { preset->applyPreset (root); }

    bool savePresetFile (const juce::File& file, const juce::String& presetName) override
    {
        return preset->savePresetFile (file, presetName);
    }

private:
    Record* const preset;
};
