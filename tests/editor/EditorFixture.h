#pragma once

#include "HostLog.h"
#include "MessageLoop.h"
#include "ProcessorHarness.h"
#include "ScopedEnvironment.h"
#include "editor/Editor.h"
#include "editor/EditorLayout.h"

#include <FeroluneData.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// A prepared processor, a home folder of the test's own and helpers to open
// the processor's editor as a host does, reach the editor's children and
// compare what they show with the artwork. Everything runs on the test
// (message) thread.
class EditorWindow : public ::testing::Test
{
protected:
    EditorWindow() : home (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ferolune-editor-test", "", false))
    {
        home.createDirectory();
    }

    ~EditorWindow() override
    {
        editor.reset();
        pumpMessages (5);
        home.deleteRecursively();
    }

    // The environment an editor reads: the test's home (the preset folder
    // goes below it) and the preferred language.
    ScopedEnvironment environmentFor (const char* language) const
    {
        return { { "HOME", home.getFullPathName().toRawUTF8() }, { "LANGUAGE", language }, { "LC_ALL", nullptr },
                 { "LC_MESSAGES", nullptr }, { "LANG", nullptr } };
    }

    // Opens the editor through the processor, the way a host does, with the
    // given preferred language.
    Editor& open (const char* language = "en_US")
    {
        const auto environment = environmentFor (language);
        return openAsHost();
    }

    // Opens the editor through the processor in the environment as it is.
    Editor& openAsHost()
    {
        editor.reset (dynamic_cast<Editor*> (host.processor.createEditorIfNeeded()));
        if (editor == nullptr)
            throw std::runtime_error ("the processor made no Editor");
        return *editor;
    }

    juce::File presetFolder() const { return home.getChildFile (".config/Hesperon/Ferolune/Presets"); }

    template <typename Component>
    Component& child (const char* id)
    {
        auto* found = dynamic_cast<Component*> (editor->findChildWithID (id));
        if (found == nullptr)
            throw std::runtime_error (std::string ("no child ") + id);
        return *found;
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    // A mouse event on `component`, `offset` px from its centre, as JUCE makes one.
    static juce::MouseEvent mouseEventOn (juce::Component& component, juce::ModifierKeys modifiers, int clicks, juce::Point<float> offset = {})
    {
        const auto at = component.getLocalBounds().toFloat().getCentre() + offset;
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, modifiers, juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                 &component, &component, now, at, now, clicks, false };
    }

    // Picks an item of a combo box as its popup does: selects the item's ID,
    // then runs the item's action, if it has one.
    static void pick (juce::ComboBox& box, int itemId)
    {
        box.setSelectedId (itemId, juce::sendNotificationAsync);
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
            if (it.getItem().itemID == itemId && it.getItem().action != nullptr)
                juce::MessageManager::callAsync (it.getItem().action);
    }

    // Types a text into a combo box's field, as the user's edit does.
    static void typeInto (juce::ComboBox& box, const juce::String& text)
    {
        for (auto* field : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (field))
                label->setText (text, juce::sendNotification);
    }

    // Writes a snapshot where the test output goes.
    static void save (const juce::Image& image, const char* name)
    {
        const auto file = juce::File (FEROLUNE_TEST_OUTPUT_DIR).getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    static juce::Image decode (const char* data, int size) { return juce::ImageFileFormat::loadFrom (data, (size_t) size); }

    // True when the snapshot shows frame `frame` of a side-by-side strip at
    // `where` (the visible part only), comparing every opaque pixel of the frame.
    static bool showsFrame (const juce::Image& shot, const juce::Rectangle<int>& where, const juce::Image& strip, int frame, int frameWidth)
    {
        for (int y = 0; y < where.getHeight(); ++y)
            for (int x = 0; x < juce::jmin (where.getWidth(), frameWidth); ++x)
            {
                const auto expected = strip.getPixelAt (frame * frameWidth + x, y);
                if (expected.getAlpha() == 255 && shot.getPixelAt (where.getX() + x, where.getY() + y) != expected)
                    return false;
            }
        return true;
    }

    bool barShows (const juce::Image& shot, size_t slider, const juce::Image& strip, int frame) const
    {
        const auto bounds = EditorLayout::macroSliders[slider].withSize (EditorLayout::barFrameWidth, EditorLayout::barFrameHeight);
        return showsFrame (shot, bounds, strip, frame, EditorLayout::barFrameWidth);
    }

    ProcessorHarness host;
    juce::File home;
    std::unique_ptr<Editor> editor;

    const juce::Image greenBar = decode (FeroluneData::bar_green_png, FeroluneData::bar_green_pngSize);
    const juce::Image magentaBar = decode (FeroluneData::bar_magenta_png, FeroluneData::bar_magenta_pngSize);
    const juce::Image yellowBar = decode (FeroluneData::bar_yellow_png, FeroluneData::bar_yellow_pngSize);
    const juce::Image greyBar = decode (FeroluneData::bar_grey_png, FeroluneData::bar_grey_pngSize);
    const juce::Image meterStrip = decode (FeroluneData::meter_png, FeroluneData::meter_pngSize);
};
