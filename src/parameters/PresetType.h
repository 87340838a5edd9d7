#pragma once

#include "parameters/Parameter.h"

#include <tuple>
#include <utility>

// A complete parameter set: the plug-in's name (also the tag of the preset
// element in every XML document) and one Parameter per type, in host order.
// Created by the chain; shared with the processor's preset record.
template <typename... Types>
class PresetType
{
public:
    static constexpr size_t numParameters = sizeof...(Types);

    explicit PresetType (juce::String setName) : name (std::move (setName)) {}
    PresetType (const PresetType&) = delete;
    PresetType& operator= (const PresetType&) = delete;

    template <size_t Index>
    auto& get() noexcept { return std::get<Index> (parameters); }

    // f(parameter, index) for every parameter in host order.
    template <typename Function>
    void forEach (Function&& f)
    {
        forEachImpl (f, std::index_sequence_for<Types...> {});
    }

    const juce::String name;

    class Preset;

private:
    template <typename Function, size_t... Index>
    void forEachImpl (Function& f, std::index_sequence<Index...>)
    {
        (f (std::get<Index> (parameters), Index), ...);
    }

    std::tuple<Parameter<Types>...> parameters;
};
