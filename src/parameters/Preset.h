#pragma once

#include "parameters/CurrentPreset.h"
#include "parameters/ParameterValue.h"
#include "parameters/PresetType.h"
#include "parameters/XmlSafety.h"

// The parameter record: the host parameters and a stored bypass flag, read
// from and written to one XML element whose tag is the parameter set's name,
// with the current preset's name (kept by CurrentPreset). Used for the host
// state (every parameter), for preset files and factory presets (only
// parameters marked inPreset).
// message thread, or a host thread calling the state hooks.
template <typename... Types>
class PresetType<Types...>::Preset
{
public:
    using Set = PresetType<Types...>;
    using Values = std::tuple<ParameterValue<Types>*...>;

    // current: where the preset's name lives; it must outlive the record.
    Preset (std::shared_ptr<Set> set, Values values, CurrentPreset& current)
        : parameterSet (std::move (set)), setName (parameterSet->name), parameters (values), currentPreset (current)
    {
    }

    virtual ~Preset() = default;

    // Appends the preset element with every parameter (host-state variant).
    juce::XmlElement* writePresetElement (juce::XmlElement& parent) const
    {
        return writeElement (parent, true);
    }

    // Reads the first preset element under root (host-state variant); nothing
    // changes when there is none.
    void readPresetElement (const juce::XmlElement& root) { readElement (root, true); }

    // Reads a preset file's or factory preset's element: only inPreset parameters.
    void applyPreset (const juce::XmlElement& root) { readElement (root, false); }

    // Names the preset and writes it as a preset file: written to a temporary
    // file beside the target, then moved over it, so a failed write never
    // damages an existing preset. Returns false when nothing could be written.
    bool savePresetFile (const juce::File& file, const juce::String& presetName)
    {
        currentPreset.setName (presetName);

        juce::XmlElement root ("PresetHandler");
        writeElement (root, false);

        // Hidden, so a temporary left behind by a crash never shows as a preset.
        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
        if (! root.writeTo (temporary.getFile()))
            return false;
        // A short write (a nearly full disk) is no error to the file stream, so
        // compare sizes: a truncated preset must never replace a whole one.
        if (temporary.getFile().getSize() != (juce::int64) root.toString().getNumBytesAsUTF8())
            return false;
        return temporary.overwriteTargetFileWithTemporary();
    }

    // The preset's name, whether it was modified, the preset box's state.
    CurrentPreset& getCurrentPreset() const noexcept { return currentPreset; }

    const juce::String& getSetName() const noexcept { return setName; }

    // The host parameters, in index order.
    const Values& getValues() const noexcept { return parameters; }

    // f(parameterValue, index) for every host parameter in index order.
    template <typename Function>
    void forEachValue (Function&& f) const
    {
        forEachImpl (f, std::index_sequence_for<Types...> {});
    }

    // Rebuild thread only.
    std::shared_ptr<Set> parameterSet;
    // Stored with the element; used by nothing else.
    std::atomic<bool> bypass { false };

private:
    template <typename Function, size_t... Index>
    void forEachImpl (Function& f, std::index_sequence<Index...>) const
    {
        (f (*std::get<Index> (parameters), Index), ...);
    }

    juce::XmlElement* writeElement (juce::XmlElement& parent, bool everyParameter) const
    {
        auto* element = parent.createNewChildElement (setName);
        element->setAttribute ("name", currentPreset.getName());

        forEachValue ([&] (auto& parameterValue, size_t) {
            const auto [attribute, inPreset] = parameterValue.withParameter ([] (auto& p) { return std::make_pair (p.name, p.inPreset); });
            if (! everyParameter && ! inPreset)
                return;

            const auto v = parameterValue.getPlainValue();
            if constexpr (std::is_same_v<std::decay_t<decltype (v)>, bool>)
                element->setAttribute (attribute, v ? 1 : 0);
            else
                element->setAttribute (attribute, (double) v);
        });

        element->setAttribute ("bypass", bypass.load() ? 1 : 0);
        return element;
    }

    void readElement (const juce::XmlElement& root, bool everyParameter)
    {
        const auto* element = root.getChildByName (setName);
        if (element == nullptr)
            return;

        if (element->hasAttribute ("name"))
            currentPreset.setName (element->getStringAttribute ("name"));

        forEachValue ([&] (auto& parameterValue, size_t) {
            using T = std::decay_t<decltype (parameterValue.getPlainValue())>;
            const auto [attribute, inPreset, defaultValue] = parameterValue.withParameter ([] (auto& p) {
                return std::make_tuple (p.name, p.inPreset, p.defaultValue);
            });
            if (! everyParameter && ! inPreset)
                return;

            T v = defaultValue;
            if (element->hasAttribute (attribute))
            {
                if constexpr (std::is_same_v<T, bool>)
                    v = element->getBoolAttribute (attribute);
                else
                    v = (float) element->getStringAttribute (attribute).getDoubleValue();
            }
            parameterValue.setPlainValueAndNotify (v, true);
        });

        bypass = XmlSafety::readDecimalSwitch (element->getStringAttribute ("bypass"));
    }

    const juce::String setName;
    Values parameters;
    CurrentPreset& currentPreset;
};
