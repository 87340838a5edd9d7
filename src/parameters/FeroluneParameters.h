#pragma once

#include "parameters/PresetType.h"

#include <memory>

// The plug-in's parameter set: eight macros, the Gender switch and the two gains.
using FerolunePresetType = PresetType<float, float, float, float, float, float, float, float, bool, float, float>;

// Host indices of the parameters (the order of the set).
enum ParameterIndex : size_t
{
    powerIndex = 0,
    focusIndex,
    fatIndex,
    doublerIndex,
    reverbIndex,
    delayIndex,
    clarityIndex,
    deEssIndex,
    genderIndex,
    inputGainIndex,
    outputGainIndex
};

inline constexpr const char* pluginName = "Ferolune";

// Creates a parameter set at its defaults, named after the plug-in.
std::shared_ptr<FerolunePresetType> createFeroluneParameterSet();
