#pragma once

#include "MessageLoop.h"
#include "parameters/FeroluneParameters.h"
#include "presets/FactoryPresetList.h"
#include "presets/PresetHandler.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <array>

using FerolunePresetBox = PresetHandler<FerolunePresetType>;

// A user-data folder of the test's own, removed with everything in it.
struct TemporaryUserData
{
    TemporaryUserData()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("ferolune-preset-test", "", false))
    {
        root.createDirectory();
    }

    ~TemporaryUserData() { root.deleteRecursively(); }

    const juce::File root;
};

// A processor, a temporary user-data folder and a preset box built the way
// the editor builds it. Everything runs on the test (message) thread.
class PresetBoxFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        closeBox();
        pumpMessages (5);
    }

    FerolunePresetBox& openBox()
    {
        box = std::make_unique<FerolunePresetBox> (processor.getPreset(), home.root);
        registerFactoryPresets (*box);
        box->factoryPresetsAdded();
        return *box;
    }

    void closeBox() { box.reset(); }

    // The box's user names, "|"-joined (readable in a failure message).
    std::string listedUserNames() const { return box->getUserNames().joinIntoString ("|").toStdString(); }

    juce::File folder() const { return PresetHandlerBase::defaultFolder (home.root); }
    // Built by hand: getChildFile would read a name starting with "~" as a path.
    juce::File presetFile (const juce::String& name) const { return juce::File (folder().getFullPathName() + "/" + name + ".preset"); }

    void writePreset (const juce::String& name, const juce::String& contents) const
    {
        folder().createDirectory();
        ASSERT_TRUE (presetFile (name).replaceWithText (contents));
    }

    // A preset document carrying the given attributes on its preset element.
    static juce::String presetDocument (const juce::String& attributes)
    {
        return "<?xml version=\"1.0\"?>\n<PresetHandler>\n  <Ferolune " + attributes + "/>\n</PresetHandler>\n";
    }

    template <size_t Index>
    auto& parameter() { return *std::get<Index> (processor.getPreset().getValues()); }

    // Every parameter's plain value, in host order (Gender as 0 or 1).
    std::array<float, 11> values()
    {
        std::array<float, 11> result {};
        processor.getPreset().forEachValue ([&] (auto& value, size_t index) { result[index] = (float) value.getPlainValue(); });
        return result;
    }

    void setMacros (float value)
    {
        processor.getPreset().forEachValue ([&] (auto& parameterValue, size_t index) {
            if constexpr (std::is_same_v<decltype (parameterValue.getPlainValue()), float>)
                if (index < genderIndex)
                    parameterValue.setPlainValueAndNotify (value + 0.01f * (float) index, true);
        });
    }

    // Selects an item the way a click in the popup does and lets JUCE deliver
    // the change notification.
    void choose (int itemId)
    {
        box->setSelectedId (itemId, juce::sendNotificationAsync);
        pumpMessages (30);
    }

    // The item ID of the entry with that text (0 when none).
    int idOf (const juce::String& text) const
    {
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == text)
                return box->getItemId (i);
        return 0;
    }

    // Types a text into the box's field, as the user's edit does: the text
    // changes, the selected ID does not.
    void type (const juce::String& text)
    {
        for (auto* child : box->getChildren())
            if (auto* field = dynamic_cast<juce::Label*> (child))
                return field->setText (text, juce::sendNotification);
        FAIL() << "the box has no text field";
    }

    TemporaryUserData home;
    Processor processor;
    std::unique_ptr<FerolunePresetBox> box;
};
