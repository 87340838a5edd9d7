/*
 * Builds the plug-in's parameter set. Each slot of the typed set is configured through its index
 * with an identifier, a display name, limits and a default, and the two gains are marked as
 * outside presets.
 */
#include "parameters/FeroluneParameters.h"

std::shared_ptr<FerolunePresetType> createFeroluneParameterSet()
{
    auto set = std::make_shared<FerolunePresetType> (pluginName);

    // Macros run 0-1 and start slightly engaged.
    constexpr float macroDefault = 0.15f;
    set->get<powerIndex>().configure ("PW", "Power", 0.0f, 1.0f, macroDefault);
    set->get<focusIndex>().configure ("FK", "Focus", 0.0f, 1.0f, macroDefault);
    set->get<fatIndex>().configure ("FT", "Fat", 0.0f, 1.0f, macroDefault);
    set->get<doublerIndex>().configure ("DB", "Doubler", 0.0f, 1.0f, macroDefault);
    set->get<reverbIndex>().configure ("RV", "Reverb", 0.0f, 1.0f, macroDefault);
    set->get<delayIndex>().configure ("DL", "Delay", 0.0f, 1.0f, macroDefault);
    set->get<clarityIndex>().configure ("CL", "Clarity", 0.0f, 1.0f, macroDefault);
    set->get<deEssIndex>().configure ("DS", "De-Ess", 0.0f, 1.0f, macroDefault);
    // A switch has fixed limits false and true and a range stepping by 1; it starts off.
    set->get<genderIndex>().configureSwitch ("GN", "Gender", false);

    // Gains in dB; presets neither store nor change them (the host state does).
    set->get<inputGainIndex>().configure ("IG", "Input Gain", -20.0f, 20.0f, 0.0f);
    // configure stores the names as "Input_Gain" and "Output_Gain", spaces becoming underscores.
    set->get<outputGainIndex>().configure ("OG", "Output Gain", -20.0f, 20.0f, 0.0f);
    set->get<inputGainIndex>().inPreset = false;
    set->get<outputGainIndex>().inPreset = false;

    return set;
}
