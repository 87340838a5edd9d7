#pragma once

#include "parameters/ParameterValue.h"
#include "parameters/PresetType.h"
#include "parameters/XmlSafety.h"

#include <mutex>

// The parameter record: the host parameters, the current preset name and a
// stored bypass flag, read from and written to one XML element whose tag is
// the parameter set's name. Used for the host state (every parameter), for
// preset files and factory presets (only parameters marked inPreset).
// message thread, or a host thread calling the state hooks.
template <typename... Types>
class PresetType<Types...>::Preset
{
public:
    using Set = PresetType<Types...>;
    using Values = std::tuple<ParameterValue<Types>*...>;

    Preset (std::shared_ptr<Set> set, Values values)
        : parameterSet (std::move (set)), setName (parameterSet->name), parameters (values)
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
        setName_ (presetName);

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

    juce::String getName() const
    {
        std::lock_guard<std::mutex> lock (nameLock);
        return name;
    }

    void setName_ (const juce::String& newName)
    {
        std::lock_guard<std::mutex> lock (nameLock);
        name = newName;
    }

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
        element->setAttribute ("name", getName());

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
            setName_ (element->getStringAttribute ("name"));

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
    mutable std::mutex nameLock;
    juce::String name;
};
