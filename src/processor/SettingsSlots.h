#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// The A/B compare slots' data and their place in the host state. A slot holds
// the eleven parameter values (Gender as 0 or 1, the gains in dB) and the name
// of the preset they were loaded from; the bypass and the output ceiling stay
// outside the slots.
namespace SettingsSlots
{
inline constexpr size_t numSettings = 11;
using Values = std::array<float, numSettings>;

// What the state reader needs to know of each parameter.
struct Setting
{
    juce::String name; // the attribute name, as in the preset element
    float minimum;
    float maximum;
    bool isSwitch;     // written "0" or "1"
    bool inPreset;     // held by presets (the marker compares these)
};
using Settings = std::array<Setting, numSettings>;

struct Slot
{
    Values values {};
    juce::String presetName;

    bool operator== (const Slot& other) const noexcept { return values == other.values && presetName == other.presetName; }
    bool operator!= (const Slot& other) const noexcept { return ! (*this == other); }
};

// The state element: <Compare Live="B"><A name=".." Power=".." .../><B .../></Compare>.
inline constexpr const char* elementName = "Compare";

// Appends the element with the live slot and the other slot; values are
// written as the preset element writes them.
void write (juce::XmlElement& root, const Settings& settings, bool bLive, const Slot& live, const Slot& other);

// The compare state a root carries: which slot is live and what the other
// slot holds. None when there is no element or when anything in it is not
// what write() makes (Live not "A" or "B", a missing slot or attribute, a
// value that is not a finite number inside its parameter's range): such a
// state opens with both slots equal.
struct Stored
{
    bool bLive;
    Slot other;
};
std::optional<Stored> read (const juce::XmlElement& root, const Settings& settings);
} // namespace SettingsSlots
