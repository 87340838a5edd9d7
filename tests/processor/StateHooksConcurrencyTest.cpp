#include "editor/EditorFixture.h"
#include "parameters/XmlSafety.h"

#include <atomic>
#include <thread>
#include <vector>

// Hosts call getStateInformation and setStateInformation from threads of
// their own, not only from the message thread, and they may do so while the
// plug-in's window is open and the user picks presets in its box.
class StateHooksConcurrency : public EditorWindow
{
protected:
    PresetHandlerBase& box() { return child<PresetHandlerBase> ("presetBox"); }

    // Picks a factory preset as a click in the box does, and lets it load.
    void choose (int itemId)
    {
        box().setSelectedId (itemId, juce::sendNotificationAsync);
        pumpMessages (2);
    }

    template <size_t... Index>
    std::vector<float> plainValues (std::index_sequence<Index...>)
    {
        return { (float) host.value<Index>().getPlainValue()... };
    }

    std::vector<float> plainValues() { return plainValues (std::make_index_sequence<11> {}); }
};

// A host thread saves and restores whole states while the message thread
// picks presets in the open editor's box and the audio thread processes.
// Every saved state is a whole document, and once the host's last restore
// is in, the parameters and the box both show that state.
TEST_F (StateHooksConcurrency, HostThreadSavesAndRestoresWhilePresetsArePicked)
{
    // Set before the other threads start: the environment is not thread-safe.
    const auto environment = environmentFor ("en_US");
    openAsHost();
    const auto factoryPresets = box().getNumFactoryPresets();
    ASSERT_GT (factoryPresets, 4);

    // States of four factory presets (one with the bypass switch on), made
    // the way a host gets them.
    std::vector<juce::MemoryBlock> states;
    std::vector<juce::String> names;
    std::vector<std::vector<float>> values;
    for (int k = 0; k < 4; ++k)
    {
        choose (2 + 4 * k);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return box().getCurrentName() == box().getItemText (1 + 4 * k); }));
        host.processor.setBypassSwitch (k == 2);
        states.push_back (host.saveState());
        names.push_back (box().getCurrentName());
        values.push_back (plainValues());
    }
    host.processor.setBypassSwitch (false);

    std::atomic<bool> running { true };
    std::atomic<int> broken { 0 };
    std::atomic<int> restores { 0 };
    std::thread audio ([&] {
        auto block = makeStereoTone (256);
        juce::MidiBuffer midi;
        while (running.load())
        {
            host.process (block);
            block = makeStereoTone (256);
        }
    });
    std::thread stateThread ([&] {
        for (size_t round = 0; running.load(); ++round)
        {
            const auto saved = host.saveState();
            const auto document = XmlSafety::readWrappedState (saved.getData(), (int) saved.getSize());
            if (document == nullptr || ! document->hasTagName ("Ferolune") || document->getNumChildElements() < 1)
                ++broken;
            host.loadState (states[round % states.size()]);
            ++restores;
        }
    });

    for (int round = 0; round < 120; ++round)
    {
        if (round % 3 == 2)
            box().selectNext();
        else
            choose (1 + round % factoryPresets);
        if (round % 20 == 0)
            pumpMessages (50); // lets the box follow the restores announced meanwhile
    }

    running = false;
    audio.join();
    stateThread.join();
    EXPECT_EQ (broken.load(), 0);
    EXPECT_GT (restores.load(), 100) << "the host thread should have been busy throughout";

    // The host's last word, again from a thread of its own, once the last
    // pick has loaded.
    pumpMessages (50);
    std::thread ([&] { host.loadState (states[1]); }).join();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return box().getCurrentName() == names[1]; }, 3000)) << box().getCurrentName();
    EXPECT_EQ (plainValues(), values[1]);
    EXPECT_FALSE (host.processor.isBypassSwitchOn());
}
