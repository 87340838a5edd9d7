#pragma once

#include "processor/SettingsSlots.h"

#include <deque>
#include <optional>
#include <vector>

// The plug-in's own undo and redo: a list of steps, each one editor gesture,
// preset load, A/B switch or A/B copy. A step keeps only the parameters it
// changed (their values before and after), so taking it back sets exactly
// those and leaves whatever the host automates alone. Holds the newest
// `capacity` steps; a new step drops everything that was undone.
// message thread
class EditHistory
{
public:
    static constexpr size_t capacity = 64;

    enum class Kind
    {
        edit,       // a control of the editor; `index` names the parameter
        presetLoad, // `presetName` is the preset
        switchSlots,
        copySlot
    };

    struct Change
    {
        size_t index;
        float before;
        float after;
    };

    // The compare slots and the marker's reference around a step that changes them.
    struct SlotState
    {
        bool bLive = false;
        std::optional<SettingsSlots::Slot> other;      // none: the other slot follows the live one
        juce::String liveName;                         // the preset the live slot was loaded from
        std::optional<SettingsSlots::Values> liveReference;  // its values as loaded (the marker's reference)
        std::optional<SettingsSlots::Values> otherReference;
    };

    struct Step
    {
        Kind kind = Kind::edit;
        size_t index = 0;
        juce::String presetName;
        bool toB = false; // switchSlots: the slot it made live; copySlot: the slot it copied into
        std::vector<Change> changes;
        // An edit made by nudges (mouse-wheel notches, key presses): when its
        // newest nudge came (ms), so the next one can join it; negative for
        // every other step.
        double nudgeMs = -1.0;
        std::optional<SlotState> before, after;
    };

    void add (Step step);
    void clear();

    // A mouse wheel sends every notch, and the keyboard every key press, as
    // a gesture of its own, so turning the wheel or holding a key would fill
    // the history nudge by nudge. The newest step, one nudge of the parameter
    // `index` at `nowMs`, joins the step before it when that is nudges of the
    // same parameter and the last came less than `nudgePauseMs` earlier (the
    // two become one step from the first value to the last; none when it
    // ends where it began); otherwise it starts a run of its own.
    static constexpr double nudgePauseMs = 750.0;
    void joinNudge (size_t index, double nowMs);

    bool canUndo() const noexcept { return ! done.empty(); }
    bool canRedo() const noexcept { return ! undone.empty(); }
    // The step an undo or a redo would take; null when there is none.
    const Step* nextUndo() const noexcept { return done.empty() ? nullptr : &done.back(); }
    const Step* nextRedo() const noexcept { return undone.empty() ? nullptr : &undone.back(); }

    // Moves the newest step to the redo side and returns it; canUndo() first.
    const Step& takeUndo();
    // Moves the step last undone back and returns it; canRedo() first.
    const Step& takeRedo();

private:
    std::deque<Step> done;
    std::vector<Step> undone;
};
