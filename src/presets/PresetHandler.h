#pragma once

#include "parameters/Preset.h"
#include "presets/PresetHandlerBase.h"

// The preset box over one parameter record: presets load into the record's
// parameters and are saved from them. The record must outlive the box.
template <typename Set>
class PresetHandler : public PresetHandlerBase
{
public:
    using Record = typename Set::Preset;

    // link: the processor's copy of folder and name (empty: none).
    // userDataRoot: where the default preset folder lives.
    explicit PresetHandler (Record& record,
                            PresetBoxStateLink link = {},
                            const juce::File& userDataRoot = userApplicationDataRoot())
        : PresetHandlerBase (std::move (link), userDataRoot), preset (&record)
    {
        setUp();
    }

protected:
    void applyPreset (const juce::XmlElement& root) override { preset->applyPreset (root); }

    bool savePresetFile (const juce::File& file, const juce::String& presetName) override
    {
        return preset->savePresetFile (file, presetName);
    }

    juce::String getPresetName() const override { return preset->getName(); }
    void setPresetName (const juce::String& name) override { preset->setName_ (name); }

private:
    Record* const preset;
};
