/*
 * Records editor gestures, preset loads and A/B operations as EditHistory steps, and replays them
 * through Access. It also keeps the A/B slot state under slotLock and drives the preset's modified
 * marker by comparing live values with the stored reference. After readState the history is marked
 * stale and cleared at its next use.
 */
#include "processor/EditSession.h"

EditSession::EditSession (SettingsSlots::Settings s, Access a, CurrentPreset& c)
    : settings (std::move (s)), access (std::move (a)), current (c)
{
}

EditSession::Values EditSession::readAll() const
{
    Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = access.read (i);
    return values;
}

SettingsSlots::Slot EditSession::liveSlot() const
{
    return { readAll(), current.getName() };
}

EditHistory::SlotState EditSession::slotState() const
{
    // The slot state is copied under the lock, and liveName is replaced with the preset's current
    // name.
    std::lock_guard<std::mutex> lock (slotLock);
    auto state = slots;
    state.liveName = current.getName();
    return state;
}

void EditSession::setSlotState (const EditHistory::SlotState& state)
{
    bool slotsMoved = false;
    {
        std::lock_guard<std::mutex> lock (slotLock);
        // The change test runs before the assignment. The slotsChanged callback is called after
        // the lock is released.
        slotsMoved = slots.bLive != state.bLive || slots.other != state.other;
        slots = state;
    }
    if (slotsMoved && access.slotsChanged)
        access.slotsChanged();
    // switchTo is called only when the name actually differs.
    if (state.liveName != current.getName())
        current.switchTo (state.liveName);
    // The reference may have changed with the slot.
    updateModified();
}

// ---- recording -------------------------------------------------------------------

void EditSession::beginGesture (size_t index)
{
    // Out-of-range indices are ignored, and a later endGesture then finds no start value.
    if (index < gestureStart.size())
        gestureStart[index] = access.read (index);
}

void EditSession::endGesture (size_t index)
{
    // Reset on every gesture end, so only the nudged call that directly follows a step-making
    // gesture can join a run.
    lastGestureStep.reset();
    if (index >= gestureStart.size() || ! gestureStart[index].has_value())
        return;
    const auto before = *gestureStart[index];
    gestureStart[index].reset();
    if (addEdit (index, before, access.read (index)))
        lastGestureStep = index;
    updateModified();
}

void EditSession::nudged (size_t index, double nowMs)
{
    // A tick at the end of the range changes nothing and adds no step.
    if (lastGestureStep == index)
        history.joinNudge (index, nowMs);
    lastGestureStep.reset();
}

void EditSession::recordEdit (size_t index, float after)
{
    // The current value is read as "before", so this must be called before the parameter is
    // written.
    if (index < gestureStart.size())
        addEdit (index, access.read (index), after);
}

bool EditSession::addEdit (size_t index, float before, float after)
{
    if (before == after)
        return false;

    dropHistoryAfterRestore();
    Step step;
    step.kind = EditHistory::Kind::edit;
    step.index = index;
    step.changes.push_back ({ index, before, after });
    history.add (std::move (step));
    return true;
}

void EditSession::beginPresetLoad()
{
    // Snapshots all values and the slot state so presetLoaded can diff against them.
    loadStart.emplace (readAll(), slotState());
}

void EditSession::presetLoaded (const juce::String& name)
{
    // Without a prior beginPresetLoad the snapshot is taken now, so the step has no value changes
    // and records only slot state.
    if (! loadStart.has_value())
        beginPresetLoad();
    const auto [before, stateBefore] = *loadStart;
    loadStart.reset();

    Step step;
    step.kind = EditHistory::Kind::presetLoad;
    step.presetName = name;
    const auto after = readAll();
    for (size_t i = 0; i < after.size(); ++i)
        if (before[i] != after[i])
            step.changes.push_back ({ i, before[i], after[i] });

    // The load set the name; the loaded values are the marker's reference.
    auto stateAfter = slotState();
    stateAfter.liveReference = after;
    setSlotState (stateAfter);

    dropHistoryAfterRestore();
    step.before = stateBefore;
    step.after = stateAfter;
    history.add (std::move (step));
}

void EditSession::presetSaved()
{
    const auto values = readAll();
    {
        std::lock_guard<std::mutex> lock (slotLock);
        // The saved values become the reference, so the marker clears until the next edit.
        slots.liveReference = values;
    }
    updateModified();
}

// ---- A/B ---------------------------------------------------------------------------

bool EditSession::isBLive() const
{
    std::lock_guard<std::mutex> lock (slotLock);
    return slots.bLive;
}

bool EditSession::slotsDiffer() const
{
    const auto live = liveSlot();
    std::lock_guard<std::mutex> lock (slotLock);
    // With no stored other slot, the two slots count as equal.
    return slots.other.has_value() && *slots.other != live;
}

void EditSession::switchSlots()
{
    const auto before = slotState();
    const auto live = liveSlot();
    // With no stored other slot, switching keeps the live values; the other slot becomes a copy of
    // them.
    const auto target = before.other.value_or (live);

    Step step;
    step.kind = EditHistory::Kind::switchSlots;
    step.toB = ! before.bLive;
    for (size_t i = 0; i < target.values.size(); ++i)
        if (live.values[i] != target.values[i])
            step.changes.push_back ({ i, live.values[i], target.values[i] });

    auto after = before;
    after.bLive = ! before.bLive;
    after.other = live;
    after.liveName = target.presetName;
    // The new live slot takes the other slot's reference when one was stored, otherwise it keeps
    // the current one.
    after.liveReference = before.other.has_value() ? before.otherReference : before.liveReference;
    after.otherReference = before.liveReference;
    step.before = before;
    step.after = after;

    dropHistoryAfterRestore();
    apply (step, true);
    history.add (std::move (step));
}

void EditSession::copyToOther()
{
    const auto before = slotState();
    auto after = before;
    after.other = liveSlot();
    after.otherReference = before.liveReference;

    Step step;
    step.kind = EditHistory::Kind::copySlot;
    step.toB = ! before.bLive;
    step.before = before;
    step.after = after;

    dropHistoryAfterRestore();
    apply (step, true);
    history.add (std::move (step));
}

// ---- undo ----------------------------------------------------------------------------

void EditSession::apply (const Step& step, bool forward)
{
    // Values are written before the slot state is applied, so updateModified compares the new
    // values.
    for (const auto& change : step.changes)
        access.writeAsEdit (change.index, forward ? change.after : change.before);
    // Steps without slot state still refresh the marker.
    if (const auto& state = forward ? step.after : step.before)
        setSlotState (*state);
    else
        updateModified();
}

void EditSession::dropHistoryAfterRestore()
{
    // exchange clears the flag as it reads it, so one readState causes exactly one clear.
    if (historyStale.exchange (false))
        history.clear();
}

bool EditSession::undo()
{
    if (! canUndo())
        return false;
    apply (history.takeUndo(), false);
    return true;
}

bool EditSession::redo()
{
    if (! canRedo())
        return false;
    apply (history.takeRedo(), true);
    return true;
}

bool EditSession::canUndo()
{
    // Dropping stale history here keeps steps recorded before a restored state from being offered.
    dropHistoryAfterRestore();
    return history.canUndo();
}

bool EditSession::canRedo()
{
    dropHistoryAfterRestore();
    return history.canRedo();
}

const EditSession::Step* EditSession::nextUndo()
{
    dropHistoryAfterRestore();
    return history.nextUndo();
}

const EditSession::Step* EditSession::nextRedo()
{
    dropHistoryAfterRestore();
    return history.nextRedo();
}

// ---- marker ------------------------------------------------------------------------------

void EditSession::updateModified()
{
    current.setModified (differsFromReference());
}

bool EditSession::differsFromReference() const
{
    // The reference is copied under the lock, and the parameters are read outside it.
    std::optional<Values> reference;
    {
        std::lock_guard<std::mutex> lock (slotLock);
        reference = slots.liveReference;
    }
    if (! reference.has_value())
        return false;
    // Exactly as stored: a control brought back to the loaded value clears the marker.
    for (size_t i = 0; i < settings.size(); ++i)
        if (settings[i].inPreset && access.read (i) != (*reference)[i])
            return true;
    return false;
}

// ---- host state ------------------------------------------------------------------------------

void EditSession::writeState (juce::XmlElement& root) const
{
    const auto live = liveSlot();
    std::lock_guard<std::mutex> lock (slotLock);
    // A/B data is written only when the other slot exists and differs from the live one; otherwise
    // the root is left untouched.
    if (slots.other.has_value() && *slots.other != live)
        SettingsSlots::write (root, settings, slots.bLive, live, *slots.other);
}

void EditSession::readState (const juce::XmlElement& root)
{
    const auto stored = SettingsSlots::read (root, settings);
    const auto values = readAll();
    {
        std::lock_guard<std::mutex> lock (slotLock);
        // With nothing stored, A is live and no other slot exists. The values now in place become
        // the live reference either way.
        slots.bLive = stored.has_value() && stored->bLive;
        slots.other.reset();
        if (stored.has_value())
            slots.other = stored->other;
        slots.liveReference = values;
        slots.otherReference.reset();
        if (stored.has_value())
            slots.otherReference = stored->other.values;
    }
    historyStale = true;
    updateModified();
}
