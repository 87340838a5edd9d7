#pragma once

#include "parameters/PresetBoxState.h"

#include <functional>

// How the preset box reaches the copy of its folder and preset name that the
// processor keeps in the host state. Left empty, the box works on its own.
struct PresetBoxStateLink
{
    std::function<PresetBoxState()> load;
    std::function<void (const PresetBoxState&)> store;
    // Grows whenever the stored copy is set, by the box or by a state restore.
    std::function<int()> version;

    bool isConnected() const { return load && store && version; }

    // A link to anything with getPresetBoxState, setPresetBoxState and
    // getPresetBoxStateVersion (the processor); it must outlive the box.
    template <typename StateOwner>
    static PresetBoxStateLink to (StateOwner& owner)
    {
        return { [&owner] { return owner.getPresetBoxState(); },
                 [&owner] (const PresetBoxState& state) { owner.setPresetBoxState (state); },
                 [&owner] { return owner.getPresetBoxStateVersion(); } };
    }
};
