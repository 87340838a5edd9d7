// The current preset's name and modified flag as the window shows them: one
// owner (the processor's CurrentPreset) that the preset box, the A/B slots,
// the undo history and the host state all go through.
#include "EditorFixture.h"
#include "StateBlock.h"

#include <functional>

namespace
{
const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);

void dragThrough (juce::Slider& slider, std::initializer_list<double> values)
{
    juce::Slider::ScopedDragNotification drag (slider);
    for (auto v : values)
        slider.setValue (v, juce::sendNotificationSync);
}
} // namespace

class CurrentPresetWindow : public EditorWindow
{
protected:
    PresetHandlerBase& box() { return child<PresetHandlerBase> ("presetBox"); }
    CurrentPreset& current() { return host.processor.getCurrentPreset(); }

    // The box's text and the owner's name are `name`, and the flag and the
    // drawn marker are `modified`; waits for the editor's timer and the
    // owner's announcements.
    bool shows (const juce::String& name, bool modified)
    {
        return runMessageLoopUntil ([&] {
            return box().getText() == name && current().getName() == name && current().isModified() == modified
                   && box().showsModifiedMarker() == modified;
        });
    }

    std::string seen()
    {
        return ("text \"" + box().getText() + "\", name \"" + current().getName() + "\", modified "
                + juce::String (current().isModified() ? "yes" : "no") + ", marker " + (box().showsModifiedMarker() ? "yes" : "no"))
            .toStdString();
    }

    juce::Image capture() { return box().createComponentSnapshot (box().getLocalBounds()); }

    // Opens the window on "80's" with Power moved off it: the preset marked.
    bool openOnAModifiedPreset()
    {
        open();
        pick (box(), 2);
        if (! shows ("80's", false))
            return false;
        dragThrough (child<juce::Slider> ("power"), { 0.3 });
        return shows ("80's", true);
    }
};

// Loads, edits, undo and redo, A/B switches, a save and host automation, in
// one session: after each step the box shows the owner's name and marks it
// exactly while the owner's flag is set.
TEST_F (CurrentPresetWindow, LoadsEditsSwitchesAndSavesGoThroughOneOwner)
{
    open();
    auto& power = child<juce::Slider> ("power");
    auto& slot = child<juce::Button> ("slot");

    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* name;
        bool modified;
    };
    const Step steps[] {
        { "load MPB Female", [&] { pick (box(), 12); }, "MPB Female", false },
        { "drag Power", [&] { dragThrough (power, { 0.75, 0.8 }); }, "MPB Female", true },
        { "undo the drag", [&] { editor->keyPressed (undoKey); }, "MPB Female", false },
        { "redo it", [&] { editor->keyPressed (redoKey); }, "MPB Female", true },
        { "switch to B, a copy of A", [&] { slot.triggerClick(); }, "MPB Female", true },
        { "load Rap into B", [&] { pick (box(), 17); }, "Rap", false },
        { "switch back to A", [&] { slot.triggerClick(); }, "MPB Female", true },
        { "save A as My Take", [&] { typeInto (box(), "My Take"); child<juce::Button> ("save").triggerClick(); }, "My Take", false },
        { "the host automates Reverb", [&] { host.parameter (reverbIndex).setValueNotifyingHost (0.9f); }, "My Take", true },
        { "switch to B", [&] { slot.triggerClick(); }, "Rap", false },
        { "undo the switch", [&] { editor->keyPressed (undoKey); }, "My Take", true },
        { "pick My Take again: it loads again", [&] { pick (box(), 20); }, "My Take", false },
    };
    for (const auto& step : steps)
    {
        step.act();
        ASSERT_TRUE (shows (step.name, step.modified)) << step.what << ": " << seen();
    }
    EXPECT_EQ (host.value<reverbIndex>().getPlainValue(), 0.43f) << "My Take holds MPB Female's Reverb, not the host's";
    EXPECT_EQ (host.value<powerIndex>().getPlainValue(), 0.8f) << "and the Power dragged before the save";
}

// A state restored while the window is closed names the preset the next
// window opens on; the restored values are the preset as loaded, unmarked,
// and saving again gives the same bytes.
TEST_F (CurrentPresetWindow, StateRestoredWhileClosedNamesThePresetTheWindowOpensOn)
{
    ASSERT_TRUE (openOnAModifiedPreset()) << seen();
    const auto saved = host.saveState();
    editor.reset();

    host.loadState (StateBlock::from (StateBlock::olderState)); // "Take", another project
    EXPECT_EQ (current().getName(), "Take");
    host.loadState (saved);
    EXPECT_EQ (current().getName(), "80's");
    EXPECT_FALSE (current().isModified()) << "a restore is the new reference";

    open();
    EXPECT_TRUE (shows ("80's", false)) << seen();
    EXPECT_EQ (box().getSelectedId(), 2);
    EXPECT_EQ (box().getCurrentName(), "80's");
    EXPECT_EQ (host.value<powerIndex>().getPlainValue(), 0.3f);
    EXPECT_EQ (host.saveState(), saved);
}

// A state the processor cannot take, or one for another root, changes
// neither the name, the flag, the box nor the next saved state.
TEST_F (CurrentPresetWindow, BrokenOrForeignStateChangesNothing)
{
    ASSERT_TRUE (openOnAModifiedPreset()) << seen();
    const auto before = host.saveState();

    auto truncated = before;
    truncated.setSize (before.getSize() / 2);
    auto wrongMagic = before;
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x5a;
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    const Case cases[] {
        { "empty", {} },
        { "truncated", truncated },
        { "wrong magic", wrongMagic },
        { "not XML", StateBlock::wrap ("not xml at all") },
        { "unclosed", StateBlock::wrap ("<Ferolune><Ferolune name=\"Evil\" Power=\"1\">") },
        { "foreign root", StateBlock::wrap ("<Other><Ferolune name=\"Evil\" Power=\"1\"/></Other>") },
    };
    for (const auto& c : cases)
    {
        host.loadState (c.blob);
        pumpMessages (30);
        EXPECT_TRUE (shows ("80's", true)) << c.what << ": " << seen();
        EXPECT_EQ (host.saveState(), before) << c.what;
    }
}

// The marker is drawn after the name where the text "<name> *" stood before
// it became a drawing: the marked box looks exactly like a box whose text
// is that, and differs from the unmarked box only right of the name.
TEST_F (CurrentPresetWindow, MarkerIsDrawnAfterTheName)
{
    open();
    pick (box(), 12);
    ASSERT_TRUE (shows ("MPB Female", false));
    const auto unmarked = capture();

    dragThrough (child<juce::Slider> ("power"), { 0.8 });
    ASSERT_TRUE (shows ("MPB Female", true));
    const auto marked = capture();
    ASSERT_EQ (box().getText(), "MPB Female") << "the text stays the name";

    juce::Label* field = nullptr;
    for (auto* childComponent : box().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (childComponent))
            field = label;
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (field->getJustificationType().testFlags (juce::Justification::left));

    // Where the name's letters end: nothing of the marker may lie left of it
    // (one pixel of anti-aliasing aside).
    const auto nameEnd = field->getX() + field->getBorderSize().getLeft()
                         + (int) std::floor (field->getFont().getStringWidthFloat ("MPB Female"));
    int differing = 0;
    int leftmost = marked.getWidth();
    for (int y = 0; y < marked.getHeight(); ++y)
        for (int x = 0; x < marked.getWidth(); ++x)
            if (marked.getPixelAt (x, y) != unmarked.getPixelAt (x, y))
            {
                ++differing;
                leftmost = juce::jmin (leftmost, x);
                EXPECT_TRUE (field->getBounds().contains (x, y)) << x << ", " << y;
            }
    EXPECT_GT (differing, 4) << "an asterisk shows";
    EXPECT_GE (leftmost, nameEnd - 1);

    // The text the box used to carry, drawn as plain text, is the same picture.
    field->setText ("MPB Female" + PresetBoxLAF::modifiedMarker(), juce::dontSendNotification);
    EXPECT_FALSE (box().showsModifiedMarker());
    const auto asText = capture();
    field->setText ("MPB Female", juce::dontSendNotification);
    int unlike = 0;
    for (int y = 0; y < marked.getHeight(); ++y)
        for (int x = 0; x < marked.getWidth(); ++x)
            unlike += marked.getPixelAt (x, y) != asText.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (unlike, 0);
}
