#pragma once

#include "parameters/CurrentPreset.h"
#include "processor/EditHistory.h"
#include "processor/SettingsSlots.h"

#include <atomic>
#include <functional>
#include <mutex>

// The session comforts of the processor, kept as long as the instance: the
// A/B compare slots, the undo history of the plug-in's own edits and the
// modified marker's reference (the live preset's values as loaded). The live
// slot's preset name and the modified flag it works out live in CurrentPreset.
//
// The live slot is the parameters themselves; the other slot is stored, and
// until the first switch or copy it follows the live one (the two are equal,
// and the host state carries nothing of them). Every change this class makes
// to a parameter reaches the host as an edit inside a change gesture.
//
// Message thread, except writeState and readState, which hosts call on the
// thread they save and restore on.
class EditSession
{
public:
    using Values = SettingsSlots::Values;
    using Step = EditHistory::Step;

    // How the session reaches the parameters.
    struct Access
    {
        std::function<float (size_t)> read;                     // plain value (Gender 0 or 1)
        std::function<void (size_t, float)> writeAsEdit;        // sets it, inside a host gesture; nothing when equal
        std::function<void()> slotsChanged;                     // the stored slot or the live letter changed
    };

    // current: the live preset's name and the modified flag; it must outlive the session.
    EditSession (SettingsSlots::Settings settings, Access access, CurrentPreset& current);

    // ---- recording (message thread) -----------------------------------------
    // Around one gesture on one parameter's control (a drag, a double-click, a
    // click of the switch): one step when the value changed.
    void beginGesture (size_t index);
    void endGesture (size_t index);
    // Right after the gesture of one nudge of a parameter's control (a
    // mouse-wheel notch or a key press), at `nowMs` (a millisecond counter):
    // quick nudges of one parameter join into one step, as one drag is one step.
    void nudged (size_t index, double nowMs);
    // A click that is about to set one parameter to `after`: one step when it changes it.
    void recordEdit (size_t index, float after);
    // Around a preset load: one step for the values it changed; the loaded
    // values become the marker's reference.
    void beginPresetLoad();
    void presetLoaded (const juce::String& name);
    // The values just saved become the marker's reference.
    void presetSaved();

    // ---- A/B (message thread) -------------------------------------------------
    bool isBLive() const;
    // Makes the other slot live; the parameters that differ change.
    void switchSlots();
    // Copies the live slot into the other one.
    void copyToOther();
    // True when the slots hold different settings (then the state keeps them).
    bool slotsDiffer() const;

    // ---- undo (message thread) --------------------------------------------------
    bool undo();
    bool redo();
    bool canUndo();
    bool canRedo();
    // The step an undo or a redo would take, or null.
    const Step* nextUndo();
    const Step* nextRedo();

    // ---- marker (message thread) ------------------------------------------------
    // Works the modified flag out again for changes made outside the session
    // (a control moved, the host automating); the session's own steps do so
    // themselves. The editor calls it as it shows parameter changes.
    void updateModified();

    // ---- host state (any thread) ---------------------------------------------------
    // Appends the compare element while the slots differ; nothing otherwise.
    void writeState (juce::XmlElement& root) const;
    // After the parameters took a restored state: its compare element, or
    // equal slots when it has none or a broken one. The restored values are
    // the new reference (so not modified) and the history starts again: a
    // restore is the host's.
    void readState (const juce::XmlElement& root);

    const SettingsSlots::Settings& getSettings() const noexcept { return settings; }

private:
    Values readAll() const;
    SettingsSlots::Slot liveSlot() const;
    EditHistory::SlotState slotState() const;
    void setSlotState (const EditHistory::SlotState& state);
    void apply (const Step& step, bool forward);
    void dropHistoryAfterRestore();
    // True when it added a step.
    bool addEdit (size_t index, float before, float after);
    // True while a preset-held value differs from the live reference.
    bool differsFromReference() const;

    const SettingsSlots::Settings settings;
    const Access access;
    CurrentPreset& current;

    // Guards the slot state against a host saving or restoring on another thread.
    mutable std::mutex slotLock;
    EditHistory::SlotState slots;

    EditHistory history;
    std::atomic<bool> historyStale { false };
    std::array<std::optional<float>, SettingsSlots::numSettings> gestureStart;
    // The parameter whose gesture ended last and added a step, until a nudge takes it.
    std::optional<size_t> lastGestureStep;
    // The values and slot state before the preset load under way.
    std::optional<std::pair<Values, EditHistory::SlotState>> loadStart;
};
