// The A/B slots and the undo history of the processor: what each step sets
// back, what the host hears of it, and how the slots live in the host state.
#include "HostLog.h"
#include "ProcessorHarness.h"
#include "StateBlock.h"
#include "parameters/FeroluneParameters.h"
#include "processor/EditHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
float plain (ProcessorHarness& host, size_t index)
{
    float result = 0.0f;
    host.processor.getPreset().forEachValue ([&] (auto& value, size_t i) {
        if (i == index)
            result = (float) value.getPlainValue();
    });
    return result;
}

// One gesture of the editor's on one parameter: the value set as a control sets it.
void drag (ProcessorHarness& host, size_t index, float to)
{
    auto& session = host.processor.getSession();
    session.beginGesture (index);
    host.processor.getPreset().forEachValue ([&] (auto& value, size_t i) {
        using T = std::decay_t<decltype (value.getPlainValue())>;
        if (i == index)
            value.setPlainValueAndNotify ((T) to, false);
    });
    session.endGesture (index);
}

// A preset load as the preset box makes one: Power and Reverb, the rest at their defaults.
void loadPreset (ProcessorHarness& host, const juce::String& name, float power, float reverb)
{
    auto& session = host.processor.getSession();
    session.beginPresetLoad();
    juce::XmlElement root ("PresetHandler");
    auto* element = root.createNewChildElement ("Ferolune");
    element->setAttribute ("name", name);
    element->setAttribute ("Power", (double) power);
    element->setAttribute ("Reverb", (double) reverb);
    host.processor.getPreset().applyPreset (root);
    host.processor.getCurrentPreset().setName (name);
    session.presetLoaded (name);
}

// A valid other slot for the state tests, Reverb 0.9, which `mutate` may spoil.
juce::String compareElement (const juce::String& live, const juce::String& otherTag, std::function<void (juce::XmlElement&)> mutate = {})
{
    juce::XmlElement compare ("Compare");
    if (live.isNotEmpty())
        compare.setAttribute ("Live", live);
    auto* slot = compare.createNewChildElement (otherTag);
    slot->setAttribute ("name", "Other");
    for (const auto* name : { "Power", "Focus", "Fat", "Doubler", "Delay", "Clarity", "De-Ess" })
        slot->setAttribute (name, 0.25);
    slot->setAttribute ("Reverb", 0.9);
    slot->setAttribute ("Gender", 0);
    slot->setAttribute ("Input_Gain", -3.0);
    slot->setAttribute ("Output_Gain", 2.0);
    if (mutate)
        mutate (*slot);
    return compare.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::String stateWith (const juce::String& element)
{
    return juce::String (StateBlock::olderState).replace ("</Ferolune>", element + "</Ferolune>");
}
} // namespace

// A drag, a preset load, switches and a copy, then each undone and redone:
// every step sets back exactly the values and the slot it changed.
TEST (SessionUndo, EachStepSetsBackWhatItChanged)
{
    ProcessorHarness host;
    auto& session = host.processor.getSession();
    EXPECT_FALSE (session.canUndo());

    struct Seen
    {
        float power, reverb;
        bool bLive;
        const char* name;
        bool differ;
    };
    auto expect = [&] (const Seen& want, const char* when) {
        EXPECT_EQ (plain (host, powerIndex), want.power) << when;
        EXPECT_EQ (plain (host, reverbIndex), want.reverb) << when;
        EXPECT_EQ (session.isBLive(), want.bLive) << when;
        EXPECT_EQ (host.processor.getCurrentPreset().getName(), juce::String (want.name)) << when;
        EXPECT_EQ (session.slotsDiffer(), want.differ) << when;
    };

    const Seen states[] {
        { 0.15f, 0.15f, false, "", false }, // fresh
        { 0.15f, 0.6f, false, "", false },  // Reverb dragged
        { 0.8f, 0.3f, false, "Take", false }, // preset loaded
        { 0.8f, 0.3f, true, "Take", false },  // switched to B, a copy of A
        { 0.8f, 0.9f, true, "Take", true },   // B's Reverb dragged
        { 0.8f, 0.3f, false, "Take", true },  // back to A
        { 0.8f, 0.3f, false, "Take", false }, // A copied into B
    };
    expect (states[0], "fresh");
    drag (host, reverbIndex, 0.6f);
    expect (states[1], "drag");
    loadPreset (host, "Take", 0.8f, 0.3f);
    expect (states[2], "load");
    session.switchSlots();
    expect (states[3], "switch to B");
    drag (host, reverbIndex, 0.9f);
    expect (states[4], "drag in B");
    session.switchSlots();
    expect (states[5], "switch to A");
    session.copyToOther();
    expect (states[6], "copy");

    for (int step = 6; step > 0; --step)
    {
        ASSERT_TRUE (session.undo()) << step;
        expect (states[step - 1], ("undo to " + juce::String (step - 1)).toRawUTF8());
    }
    EXPECT_FALSE (session.undo());
    for (int step = 1; step <= 6; ++step)
    {
        ASSERT_TRUE (session.redo()) << step;
        expect (states[step], ("redo to " + juce::String (step)).toRawUTF8());
    }
    EXPECT_FALSE (session.redo());

    // The host hears an undo as an edit: inside a gesture, only what changed.
    ASSERT_TRUE (session.undo()); // the copy: no parameter
    HostLog log (host.processor);
    ASSERT_TRUE (session.undo()); // the switch to A: Reverb back to B's
    EXPECT_EQ (log.events.joinIntoString (" "), "b4 v4=0.9 e4");
    log.events.clear();
    ASSERT_TRUE (session.undo()); // B's drag
    ASSERT_TRUE (session.undo()); // the first switch: nothing differed
    ASSERT_TRUE (session.undo()); // the load: Power and Reverb
    EXPECT_EQ (log.events.joinIntoString (" "), "b4 v4=0.3 e4 b0 v0=0.15 e0 b4 v4=0.6 e4");
}

// The host automates Power between the steps: an undo of a Reverb drag sets
// Reverb back and leaves Power where the host put it; host changes are no steps.
TEST (SessionUndo, HostAutomationIsNeitherRecordedNorUndone)
{
    ProcessorHarness host;
    auto& session = host.processor.getSession();
    drag (host, reverbIndex, 0.7f);
    host.parameter (powerIndex).setValueNotifyingHost (0.42f);
    host.parameter (deEssIndex).setValue (0.9f);

    HostLog log (host.processor);
    ASSERT_TRUE (session.undo());
    EXPECT_EQ (plain (host, reverbIndex), 0.15f);
    EXPECT_EQ (plain (host, powerIndex), 0.42f);
    EXPECT_EQ (plain (host, deEssIndex), 0.9f);
    EXPECT_EQ (log.events.joinIntoString (" "), "b4 v4=0.15 e4");
    EXPECT_FALSE (session.canUndo()) << "host changes are the host's";

    host.parameter (powerIndex).setValueNotifyingHost (0.5f);
    ASSERT_TRUE (session.redo());
    EXPECT_EQ (plain (host, reverbIndex), 0.7f);
    EXPECT_EQ (plain (host, powerIndex), 0.5f);
}

// At least 32 steps: the newest 64 stay, the oldest go.
TEST (SessionUndo, KeepsTheNewest64Steps)
{
    ProcessorHarness host;
    auto& session = host.processor.getSession();
    for (int i = 1; i <= 70; ++i)
        drag (host, reverbIndex, (float) i / 100.0f);
    int undone = 0;
    while (session.undo())
        ++undone;
    EXPECT_EQ (undone, 64);
    EXPECT_EQ (plain (host, reverbIndex), 0.06f);
}

// The mouse wheel sends each tick as a gesture of its own: a quick turn on
// one bar is one step, from its first value to its last; a pause, another
// parameter or a drag in between starts another step, and a turn that ends
// where it began leaves none.
TEST (SessionUndo, AQuickWheelTurnIsOneStep)
{
    ProcessorHarness host;
    auto& session = host.processor.getSession();
    const auto pause = EditHistory::nudgePauseMs;
    const auto reverbBefore = plain (host, reverbIndex);
    const auto powerBefore = plain (host, powerIndex);
    const auto delayBefore = plain (host, delayIndex);
    double now = 1000.0;
    auto tick = [&] (size_t index, float to, double after) {
        now += after;
        drag (host, index, to);
        session.nudged (index, now);
    };

    for (int i = 1; i <= 10; ++i)
        tick (reverbIndex, 0.15f + 0.01f * (float) i, 30.0); // one turn, up to 0.25
    tick (reverbIndex, 0.25f, 30.0);                          // at the end: no change, no step
    tick (reverbIndex, 0.30f, 30.0);                          // still the same turn
    tick (reverbIndex, 0.40f, pause + 1.0);                   // a second turn after a pause
    tick (powerIndex, 0.50f, 10.0);                           // another bar: its own turn
    drag (host, powerIndex, 0.60f);                           // a drag: its own step
    tick (powerIndex, 0.70f, 10.0);                           // a turn after the drag
    tick (delayIndex, 0.90f, 10.0);                           // up and back down: no step at all
    tick (delayIndex, delayBefore, 10.0);

    const std::vector<std::pair<size_t, float>> expectedUndos { { powerIndex, 0.60f }, { powerIndex, 0.50f }, { powerIndex, powerBefore },
                                                                { reverbIndex, 0.30f }, { reverbIndex, reverbBefore } };
    EXPECT_EQ (plain (host, delayIndex), delayBefore);
    for (const auto& [index, value] : expectedUndos)
    {
        ASSERT_TRUE (session.undo());
        EXPECT_EQ (plain (host, index), value) << "parameter " << index;
    }
    EXPECT_FALSE (session.undo());

    // Redone, the first turn comes back whole.
    ASSERT_TRUE (session.redo());
    EXPECT_EQ (plain (host, reverbIndex), 0.30f);
}

// The host automates Power on its own thread while the user drags Reverb
// and undoes and redoes it: Reverb follows the steps, Power the host.
TEST (SessionUndoConcurrency, HostAutomatesPowerWhileTheUserUndoesAReverbDrag)
{
    ProcessorHarness host;
    auto& session = host.processor.getSession();
    std::atomic<bool> running { true };
    std::thread automation ([&] {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        while (running.load())
            host.parameter (powerIndex).setValueNotifyingHost (unit (random));
        host.parameter (powerIndex).setValueNotifyingHost (0.33f);
    });

    drag (host, reverbIndex, 0.8f);
    for (int round = 0; round < 200; ++round)
    {
        ASSERT_TRUE (session.undo());
        ASSERT_EQ (plain (host, reverbIndex), 0.15f);
        ASSERT_TRUE (session.redo());
        ASSERT_EQ (plain (host, reverbIndex), 0.8f);
    }
    ASSERT_TRUE (session.undo());
    running = false;
    automation.join();
    EXPECT_EQ (plain (host, reverbIndex), 0.15f);
    EXPECT_EQ (plain (host, powerIndex), 0.33f);
    EXPECT_FALSE (session.canUndo());
}

// While the slots are equal, the state is byte for byte what it was before
// the slots existed: fresh, after a switch to an equal B, after a copy.
TEST (CompareState, EqualSlotsLeaveTheStateAsItWas)
{
    ProcessorHarness host;
    host.loadState (StateBlock::from (StateBlock::olderState));
    EXPECT_EQ (host.saveState(), StateBlock::from (StateBlock::olderState));

    auto& session = host.processor.getSession();
    session.switchSlots();
    EXPECT_TRUE (session.isBLive());
    EXPECT_EQ (host.saveState(), StateBlock::from (StateBlock::olderState)) << StateBlock::textOf (host.saveState());

    drag (host, reverbIndex, 0.5f);
    EXPECT_TRUE (StateBlock::textOf (host.saveState()).contains ("<Compare "));
    session.copyToOther();
    drag (host, reverbIndex, 0.15f);
    session.copyToOther();
    EXPECT_EQ (host.saveState(), StateBlock::from (StateBlock::olderState)) << StateBlock::textOf (host.saveState());
}

// Both slots and the live one survive a save and a restore on a fresh
// instance, which saves them again unchanged; a restore is no step.
TEST (CompareState, SlotsRoundTripThroughTheState)
{
    ProcessorHarness a;
    a.loadState (StateBlock::from (StateBlock::olderState));
    a.processor.getSession().switchSlots();
    drag (a, reverbIndex, 0.9f);
    a.processor.getCurrentPreset().setName ("Wet");
    const auto saved = a.saveState();
    const auto text = StateBlock::textOf (saved);
    EXPECT_TRUE (text.contains ("<Compare Live=\"B\"><A name=\"Take\" Power=\"0.7400000095367432\"")) << text;
    EXPECT_TRUE (text.contains ("<B name=\"Wet\" Power=\"0.7400000095367432\"")) << text;
    EXPECT_TRUE (text.contains ("Reverb=\"0.8999999761581421\"")) << text;

    ProcessorHarness b;
    HostLog log (b.processor);
    b.loadState (saved);
    auto& session = b.processor.getSession();
    EXPECT_TRUE (session.isBLive());
    EXPECT_TRUE (session.slotsDiffer());
    EXPECT_EQ (plain (b, reverbIndex), 0.9f);
    EXPECT_FALSE (session.canUndo());
    EXPECT_FALSE (log.events.joinIntoString (" ").contains ("b")) << "a restore is no edit of the plug-in's";
    EXPECT_EQ (b.saveState(), saved);

    session.switchSlots();
    EXPECT_EQ (plain (b, reverbIndex), 0.15f);
    EXPECT_EQ (b.processor.getCurrentPreset().getName(), "Take");
    EXPECT_FALSE (session.isBLive());
}

// A broken compare element, or none, opens with both slots equal to the
// restored values: a switch then changes no parameter.
TEST (CompareState, HostileElementsOpenWithEqualSlots)
{
    auto set = [] (const char* attribute, const char* value) {
        return [attribute, value] (juce::XmlElement& slot) { slot.setAttribute (attribute, value); };
    };
    struct Case
    {
        const char* what;
        juce::String element;
    };
    const Case cases[] {
        { "no element (an older state)", "" },
        { "unknown Live", compareElement ("C", "A") },
        { "lower-case Live", compareElement ("b", "A") },
        { "no Live", compareElement ("", "A") },
        { "other slot missing", compareElement ("B", "B") },
        { "NaN", compareElement ("B", "A", set ("Reverb", "nan")) },
        { "infinity", compareElement ("B", "A", set ("Reverb", "inf")) },
        { "text", compareElement ("B", "A", set ("Reverb", "wet")) },
        { "trailing text", compareElement ("B", "A", set ("Reverb", "0.5dB")) },
        { "empty", compareElement ("B", "A", set ("Reverb", "")) },
        { "negative", compareElement ("B", "A", set ("Reverb", "-0.5")) },
        { "huge", compareElement ("B", "A", set ("Input_Gain", "1e30")) },
        { "Gender 2", compareElement ("B", "A", set ("Gender", "2")) },
        { "missing attribute", compareElement ("B", "A", [] (juce::XmlElement& slot) { slot.removeAttribute ("Output_Gain"); }) },
        { "deeper than ours", "<Compare Live=\"B\"><A><A/></A></Compare>" },
    };
    for (const auto& c : cases)
    {
        ProcessorHarness host;
        host.loadState (StateBlock::from (stateWith (c.element)));
        auto& session = host.processor.getSession();
        EXPECT_FALSE (session.isBLive()) << c.what;
        EXPECT_FALSE (session.slotsDiffer()) << c.what;
        EXPECT_EQ (plain (host, powerIndex), 0.74f) << c.what;
        EXPECT_EQ (host.saveState(), StateBlock::from (StateBlock::olderState)) << c.what;

        HostLog log (host.processor);
        session.switchSlots();
        EXPECT_TRUE (log.events.isEmpty()) << c.what << ": " << log.events.joinIntoString (" ");
        EXPECT_EQ (plain (host, reverbIndex), 0.15f) << c.what;
    }

    // The valid element, for contrast: B holds its own values.
    ProcessorHarness host;
    host.loadState (StateBlock::from (stateWith (compareElement ("B", "A"))));
    EXPECT_TRUE (host.processor.getSession().isBLive());
    host.processor.getSession().switchSlots();
    EXPECT_EQ (plain (host, reverbIndex), 0.9f);
    EXPECT_EQ (plain (host, inputGainIndex), -3.0f);
    EXPECT_EQ (host.processor.getCurrentPreset().getName(), "Other");
}

// An A/B switch or its undo names the preset box's entry in the state, as a
// load through the box would, but only once a box has stored its part: a
// project whose window was never opened keeps a state without that element.
TEST (CompareState, SwitchesNameTheBoxEntryOnlyOnceABoxStoredItsPart)
{
    ProcessorHarness host;
    auto& session = host.processor.getSession();
    auto entryInState = [&host] {
        const auto root = juce::AudioProcessor::getXmlFromBinary (host.saveState().getData(), (int) host.saveState().getSize());
        const auto* handler = root->getChildByName ("PresetHandler");
        return handler == nullptr ? juce::String ("(none)") : handler->getChildByName ("Preset")->getStringAttribute ("Name");
    };

    loadPreset (host, "Take", 0.8f, 0.3f);
    session.switchSlots();
    loadPreset (host, "Other", 0.2f, 0.4f);
    session.switchSlots();
    EXPECT_EQ (host.processor.getCurrentPreset().getName(), "Take");
    EXPECT_EQ (entryInState(), "(none)");

    host.processor.getCurrentPreset().setBoxState ({ "/tmp/presets", "Take" });
    session.switchSlots();
    EXPECT_EQ (host.processor.getCurrentPreset().getName(), "Other");
    EXPECT_EQ (entryInState(), "Other");
    ASSERT_TRUE (session.undo());
    EXPECT_EQ (entryInState(), "Take");
}
