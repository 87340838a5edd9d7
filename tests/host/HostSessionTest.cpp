// A/B compare and undo through the built VST3 bundle, driven as a user
// drives them: X pointer and key events on the plug-in's own window (the
// bundle carries its own JUCE, so its editor is a foreign window here).
#include "EmbeddedState.h"
#include "HostFixture.h"
#include "StackReport.h"
#include "VirtualDisplay.h"

#include <iostream>
#include <map>
#include <set>

namespace
{
constexpr size_t reverbParameter = 4;

// Editor coordinates of the controls, as the plug-in lays them out.
const juce::Point<int> slotToggle { 177, 34 };
const juce::Point<int> copyControl { 205, 34 };
const juce::Point<int> background { 60, 120 };
constexpr int reverbBarX = 451, reverbBarTop = 198;

bool hasXdotool()
{
    return std::system ("command -v xdotool >/dev/null 2>&1") == 0;
}

void xdotool (const juce::String& arguments)
{
    const auto command = "xdotool " + arguments + " >/dev/null 2>&1";
    EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;
}

// What the host hears of the parameters: each value change and each gesture
// edge, by index, on whichever thread they arrive.
struct HostLog : juce::AudioProcessorParameter::Listener
{
    explicit HostLog (juce::AudioPluginInstance& p) : plugin (p)
    {
        for (auto* parameter : plugin.getParameters())
            parameter->addListener (this);
    }
    ~HostLog() override
    {
        for (auto* parameter : plugin.getParameters())
            parameter->removeListener (this);
    }
    void parameterValueChanged (int index, float value) override
    {
        const juce::ScopedLock lock (guard);
        values.emplace_back (index, value);
    }
    void parameterGestureChanged (int index, bool starting) override
    {
        const juce::ScopedLock lock (guard);
        (starting ? begins : ends).push_back (index);
    }
    // The indices that changed since the last call, and forgets them.
    std::set<int> takeChanged (std::map<int, float>* last = nullptr, int* gestureBegins = nullptr, int* gestureEnds = nullptr)
    {
        const juce::ScopedLock lock (guard);
        std::set<int> changed;
        for (auto& [index, value] : values)
        {
            changed.insert (index);
            if (last != nullptr)
                (*last)[index] = value;
        }
        if (gestureBegins != nullptr)
            *gestureBegins = (int) begins.size();
        if (gestureEnds != nullptr)
            *gestureEnds = (int) ends.size();
        values.clear();
        begins.clear();
        ends.clear();
        return changed;
    }

    juce::AudioPluginInstance& plugin;
    juce::CriticalSection guard;
    std::vector<std::pair<int, float>> values;
    std::vector<int> begins, ends;
};

// The plug-in's window on the screen, opened the way a host opens it.
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& plugin) : editor (showEditor (plugin))
    {
        if (editor == nullptr)
            return;
        runMessageLoopUntil ([&] { return editor->getWidth() == 900 && editor->isShowing(); }, 3000);
        pumpMessages (300); // the plug-in's window maps and paints
    }
    ~OpenEditor() { closeEditor (editor); }
    juce::Point<int> screen (juce::Point<int> local) const { return editor->getScreenPosition() + local; }

    void click (juce::Point<int> local) const
    {
        const auto at = screen (local);
        xdotool ("mousemove " + juce::String (at.x) + " " + juce::String (at.y) + " click 1");
    }

    // Drags the Reverb bar from one height to another, in editor rows.
    void dragReverb (int fromY, int toY) const
    {
        const auto from = screen ({ reverbBarX, fromY }), to = screen ({ reverbBarX, toY });
        xdotool ("mousemove " + juce::String (from.x) + " " + juce::String (from.y) + " mousedown 1");
        pumpMessages (50);
        for (int step = 1; step <= 4; ++step)
        {
            xdotool ("mousemove " + juce::String (from.x) + " " + juce::String (from.y + (to.y - from.y) * step / 4));
            pumpMessages (30);
        }
        xdotool ("mouseup 1");
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

// Set A, copy it into B, switch to B and change it, switch back, undo the
// switch, redo it, save, and restore on a fresh instance. At each step the
// values are as expected, the host hears of exactly the parameters the step
// changed (an A/B switch and an undo inside gestures), and the audio thread
// does nothing of the plug-in's beyond reading the values.
TEST (HostSession, CompareAndUndoThroughTheEditorOfTheVst3Bundle)
{
    if (! VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no X display (install Xvfb)";
    if (! hasXdotool())
        GTEST_SKIP() << "xdotool is needed to drive the plug-in's window";

    auto plugin = loadVst3Bundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);
    auto* reverb = plugin->getParameters()[(int) reverbParameter];
    const auto watchAudio = AudioThreadWatch::isActive() && StackReport::canResolveSources();
    AudioThread audio (*plugin, 512, 48000.0);
    ASSERT_TRUE (waitForBlocks (audio, 4));

    OpenEditor window (*plugin);
    ASSERT_NE (window.editor, nullptr);
    HostLog log (*plugin);
    if (watchAudio)
    {
        AudioThreadWatch::reset();
        audio.setWatched (true);
    }

    auto settle = [] { pumpMessages (250); };
    auto reverbBecomes = [&] (auto&& condition) { return runMessageLoopUntil ([&] { return condition (reverb->getValue()); }, 4000); };
    std::map<int, float> last;
    int begins = 0, ends = 0;

    // Set A: a drag on the Reverb bar.
    window.click (background);
    window.dragReverb (420, 330);
    ASSERT_TRUE (reverbBecomes ([] (float v) { return v > 0.3f; })) << reverb->getValue();
    settle();
    const auto a = reverb->getValue();
    EXPECT_EQ (log.takeChanged (&last), std::set<int> { (int) reverbParameter });
    EXPECT_EQ (last[(int) reverbParameter], a);

    // Copy A into B, switch to B: nothing the host sees changes.
    window.click (copyControl);
    settle();
    window.click (slotToggle);
    settle();
    EXPECT_TRUE (log.takeChanged().empty());
    EXPECT_EQ (reverb->getValue(), a);

    // Change B.
    window.dragReverb (330, 250);
    ASSERT_TRUE (reverbBecomes ([a] (float v) { return v > a + 0.1f; })) << reverb->getValue();
    settle();
    const auto b = reverb->getValue();
    EXPECT_EQ (log.takeChanged (&last), std::set<int> { (int) reverbParameter });

    // Switch to A: Reverb returns, as an edit inside a gesture.
    window.click (slotToggle);
    ASSERT_TRUE (reverbBecomes ([a] (float v) { return v == a; })) << reverb->getValue();
    settle();
    EXPECT_EQ (log.takeChanged (&last, &begins, &ends), std::set<int> { (int) reverbParameter });
    EXPECT_EQ (last[(int) reverbParameter], a);
    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);

    // Ctrl+Z undoes the switch, Ctrl+Shift+Z redoes it.
    xdotool ("key ctrl+z");
    ASSERT_TRUE (reverbBecomes ([b] (float v) { return v == b; })) << reverb->getValue();
    settle();
    EXPECT_EQ (log.takeChanged (&last, &begins, &ends), std::set<int> { (int) reverbParameter });
    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);
    xdotool ("key ctrl+shift+z");
    ASSERT_TRUE (reverbBecomes ([a] (float v) { return v == a; })) << reverb->getValue();
    settle();
    EXPECT_EQ (log.takeChanged (&last), std::set<int> { (int) reverbParameter });

    if (watchAudio)
    {
        audio.setWatched (false);
        EXPECT_TRUE (waitForBlocks (audio, 2));
        std::string pluginCalls;
        for (const auto& report : StackReport::resolve (AudioThreadWatch::hits(), "Ferolune.so"))
            if (report.origin == StackReport::Origin::plugin)
                pluginCalls += report.describe();
        EXPECT_TRUE (pluginCalls.empty()) << pluginCalls;
    }

    // Saved with A live and B kept; a fresh instance restores both.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto document = EmbeddedState::pluginDocument (state);
    ASSERT_NE (document, nullptr);
    const auto* compare = document->getChildByName ("Compare");
    ASSERT_NE (compare, nullptr) << document->toString();
    EXPECT_EQ (compare->getStringAttribute ("Live"), "A");
    ASSERT_NE (compare->getChildByName ("B"), nullptr);
    EXPECT_FLOAT_EQ ((float) compare->getChildByName ("B")->getDoubleAttribute ("Reverb"), b);
    audio.stop();

    auto fresh = loadVst3Bundle (48000.0, 512);
    ASSERT_NE (fresh, nullptr);
    fresh->enableAllBuses();
    fresh->prepareToPlay (48000.0, 512);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    auto* freshReverb = fresh->getParameters()[(int) reverbParameter];
    EXPECT_TRUE (runMessageLoopUntil ([&] { return freshReverb->getValue() == a; }, 2000)) << freshReverb->getValue();

    OpenEditor freshWindow (*fresh);
    ASSERT_NE (freshWindow.editor, nullptr);
    freshWindow.click (slotToggle);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return freshReverb->getValue() == b; }, 4000)) << freshReverb->getValue();
}
