// The editor's size in the host state: a root attribute written only when the
// size is not 100 %, so states at 100 % read as before the setting existed;
// hostile values give 100 %, in-range ones come back on the 5 x 3 px step grid.
#include "processor/EditorScaleSetting.h"
#include "ProcessorHarness.h"
#include "StateBlock.h"

#include <gtest/gtest.h>

namespace
{
// A state as the plug-in wrote it before the window could resize.
const char* const stateBeforeResizing =
    "<Ferolune Bypass=\"0\" OutputCeiling=\"-1.0\"><Ferolune name=\"Take\" Power=\"0.7400000095367432\" Focus=\"0.1500000059604645\" "
    "Fat=\"0.1500000059604645\" Doubler=\"0.1500000059604645\" Reverb=\"0.1500000059604645\" "
    "Delay=\"0.1500000059604645\" Clarity=\"0.1500000059604645\" De-Ess=\"0.1500000059604645\" Gender=\"1\" "
    "Input_Gain=\"-6.0\" Output_Gain=\"0.0\" bypass=\"0\"/></Ferolune>";
} // namespace

TEST (EditorScaleState, WrittenOnlyAwayFrom100PercentAndRestored)
{
    ProcessorHarness a;
    a.loadState (StateBlock::from (stateBeforeResizing));
    EXPECT_DOUBLE_EQ (a.processor.getEditorScale(), 100.0);
    EXPECT_EQ (StateBlock::textOf (a.saveState()), juce::String (stateBeforeResizing));

    struct Case
    {
        double set;
        const char* written;
        double restored;
    };
    const Case cases[] { { 150.0, "150", 150.0 }, { 75.0, "75", 75.0 }, { 200.0, "200", 200.0 },
                         { 137.3, "137.2", 1235.0 / 9.0 }, // 247 steps of 5 x 3 px
                         { 300.0, "200", 200.0 }, { 10.0, "75", 75.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.set);
        a.processor.setEditorScale (c.set);
        const auto text = StateBlock::textOf (a.saveState());
        EXPECT_TRUE (text.startsWith (juce::String ("<Ferolune Bypass=\"0\" OutputCeiling=\"-1.0\" EditorScale=\"") + c.written + "\">")) << text;
        ProcessorHarness b;
        b.loadState (a.saveState());
        EXPECT_DOUBLE_EQ (b.processor.getEditorScale(), c.restored);
        EXPECT_EQ (StateBlock::textOf (b.saveState()), text);
    }

    // Back at 100 % the text is the old one again; an older state over a larger size gives 100 %.
    a.processor.setEditorScale (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (StateBlock::textOf (a.saveState()), juce::String (stateBeforeResizing));
    a.processor.setEditorScale (150.0);
    a.loadState (StateBlock::from (stateBeforeResizing));
    EXPECT_DOUBLE_EQ (a.processor.getEditorScale(), 100.0);
}

TEST (EditorScaleState, HostileValuesGive100Percent)
{
    struct Case
    {
        const char* text;
        double read;
    };
    const Case cases[] { { " 150 ", 150.0 }, { "75", 75.0 }, { "200.0", 200.0 }, { "125.1", 125.0 }, { "nan", 100.0 },
                         { "inf", 100.0 }, { "-150", 100.0 }, { "0", 100.0 }, { "1e308", 100.0 }, { "74.9", 100.0 },
                         { "200.1", 100.0 }, { "abc", 100.0 }, { "", 100.0 }, { "150%", 100.0 }, { "1,5", 100.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ProcessorHarness h;
        h.processor.setEditorScale (175.0);
        juce::XmlElement root ("Ferolune");
        root.setAttribute (EditorScaleSetting::attributeName, c.text);
        h.loadState (StateBlock::from (root.toString()));
        EXPECT_DOUBLE_EQ (h.processor.getEditorScale(), c.read);
    }

    // A root of another plug-in leaves the size alone.
    ProcessorHarness h;
    h.processor.setEditorScale (150.0);
    h.loadState (StateBlock::from ("<Other Bypass=\"0\" EditorScale=\"75\"/>"));
    EXPECT_DOUBLE_EQ (h.processor.getEditorScale(), 150.0);
}
