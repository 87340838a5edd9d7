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
        // An edit made by turning the mouse wheel: when its newest tick came
        // (ms), so the next tick can join it; negative for every other step.
        double wheelTickMs = -1.0;
        std::optional<SlotState> before, after;
    };

    void add (Step step);
    void clear();

    // The mouse wheel sends every tick as a gesture of its own, so a turn of
    // the wheel would fill the history tick by tick. The newest step, one
    // tick on the parameter `index` at `nowMs`, joins the step before it when
    // that is the same parameter's wheel turn and its last tick came less
    // than `wheelPauseMs` earlier (the two become one step from the turn's
    // first value to its last; none when it ends where it began); otherwise
    // it starts a turn of its own.
    static constexpr double wheelPauseMs = 750.0;
    void joinWheelTick (size_t index, double nowMs);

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
