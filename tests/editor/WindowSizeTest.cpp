// The resizable window: the sizes the menu and the keys give, the corner's
// constraints, one picture scaled with the dense artwork above 100 %, and the
// size kept in the processor's state.
#include "EditorFixture.h"
#include "ImageDifference.h"
#include "editor/SizeMenu.h"
#include "editor/ValueReadout.h"
#include "processor/EditorScaleSetting.h"

#include <cmath>

namespace
{
bool isFiveByThree (const juce::Rectangle<int>& r)
{
    return r.getWidth() * 3 == r.getHeight() * 5;
}

// The ticked items of a menu, by ID.
std::vector<int> tickedItems (const juce::PopupMenu& menu)
{
    std::vector<int> ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked.push_back (it.getItem().itemID);
    return ticked;
}

} // namespace

class EditorWindowSize : public EditorWindow
{
protected:
    WindowSizer& sizer() { return editor->getWindowSizer(); }
};

TEST_F (EditorWindowSize, OpensResizableAt100PercentWithTheLimits)
{
    open();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (900, 540));
    EXPECT_TRUE (editor->isResizable());
    const auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 675);
    EXPECT_EQ (constrainer->getMinimumHeight(), 405);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1080);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 5.0 / 3.0);
}

TEST_F (EditorWindowSize, EveryMenuSizeGivesItsBoundsAndIsTicked)
{
    struct Case
    {
        int percent, width, height;
    };
    const Case cases[] { { 75, 675, 405 }, { 100, 900, 540 }, { 125, 1125, 675 }, { 150, 1350, 810 }, { 200, 1800, 1080 } };
    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        sizer().menuChosen (c.percent);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (c.width, c.height));
        EXPECT_EQ (tickedItems (sizer().createMenu()), std::vector<int> { c.percent });
        EXPECT_DOUBLE_EQ (host.processor.getEditorScale(), c.percent);
        // Every child keeps its 900 x 540 place, scaled with the window.
        const auto power = editor->getLocalArea (&child<juce::Component> ("power"), child<juce::Component> ("power").getLocalBounds());
        EXPECT_EQ (power, (EditorLayout::macroSliders[0].toFloat() * (c.percent / 100.0f)).getSmallestIntegerContainer());
    }
    sizer().menuChosen (0); // dismissed
    EXPECT_EQ (editor->getWidth(), 1800);

    // A dragged size between the offered ones ticks none.
    editor->setSize (1000, 600);
    EXPECT_TRUE (tickedItems (sizer().createMenu()).empty());
}

TEST_F (EditorWindowSize, MenuSpeaksTheEditorsLanguage)
{
    for (const auto& [language, heading] : { std::pair { "en_US", "Window size" }, std::pair { "pt_BR", "Tamanho da janela" } })
    {
        open (language);
        juce::StringArray texts;
        const auto menu = sizer().createMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);
        EXPECT_EQ (texts.joinIntoString ("|"), juce::String (heading) + "|75 %|100 %|125 %|150 %|200 %");
        editor.reset();
    }
}

TEST_F (EditorWindowSize, KeysStepThroughTheMenuSizes)
{
    open();
    const auto ctrl = juce::ModifierKeys::commandModifier;
    struct Step
    {
        juce::KeyPress key;
        int width;
    };
    const Step steps[] { { { '=', ctrl, 0 }, 1125 }, { { '+', ctrl | juce::ModifierKeys::shiftModifier, 0 }, 1350 },
                         { { juce::KeyPress::numberPadAdd, ctrl, 0 }, 1800 }, { { '=', ctrl, 0 }, 1800 },
                         { { '-', ctrl, 0 }, 1350 }, { { '0', ctrl, 0 }, 900 }, { { '-', ctrl, 0 }, 675 },
                         { { '-', ctrl, 0 }, 675 } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.key.getTextDescription());
        EXPECT_TRUE (sizer().keyPressed (step.key, editor.get()));
        EXPECT_EQ (editor->getWidth(), step.width);
        EXPECT_TRUE (isFiveByThree (editor->getBounds()));
    }
    // From a dragged size the keys go to the next offered size either way.
    editor->setSize (1000, 600);
    sizer().keyPressed ({ '=', ctrl, 0 }, editor.get());
    EXPECT_EQ (editor->getWidth(), 1125);
    editor->setSize (1000, 600);
    sizer().keyPressed ({ '-', ctrl, 0 }, editor.get());
    EXPECT_EQ (editor->getWidth(), 900);
    // Keys without Ctrl are the controls'.
    EXPECT_FALSE (sizer().keyPressed ({ '=', {}, 0 }, editor.get()));
    EXPECT_FALSE (sizer().keyPressed ({ 'z', ctrl, 0 }, editor.get()));
}

// What the corner, the Standalone window and a host ask of the constrainer:
// odd sizes come back 5:3 on the step grid within the limits, and the edge
// opposite a dragged one stays.
TEST_F (EditorWindowSize, ConstrainerKeepsFiveByThreeWithinTheLimits)
{
    struct Case
    {
        juce::Rectangle<int> request;
        bool top, left, bottom, right;
        juce::Rectangle<int> expected;
    };
    const juce::Rectangle<int> start (100, 50, 900, 540);
    const Case cases[] {
        { { 100, 50, 1000, 1000 }, false, false, true, true, { 100, 50, 1665, 999 } },  // corner, taller than 5:3: wider
        { { 100, 50, 1351, 700 }, false, false, true, true, { 100, 50, 1350, 810 } },   // corner, wider than 5:3: taller
        { { 100, 50, 100, 100 }, false, false, true, true, { 100, 50, 675, 405 } },     // below the limit
        { { 100, 50, 5000, 3000 }, false, false, true, true, { 100, 50, 1800, 1080 } }, // above it
        { { 100, 50, 1001, 540 }, false, false, false, true, { 100, 20, 1000, 600 } },  // right edge: grows up and down
        { { 0, 50, 1000, 540 }, false, true, false, false, { 0, 20, 1000, 600 } },      // left edge: the right stays
        { { 100, -50, 900, 640 }, true, false, false, false, { 17, -49, 1065, 639 } },  // top edge: the bottom stays
    };
    open();
    auto& constrainer = const_cast<EditorSize::Constrainer&> (sizer().getConstrainer());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request.toString());
        auto bounds = c.request;
        constrainer.checkBounds (bounds, start, {}, c.top, c.left, c.bottom, c.right);
        EXPECT_TRUE (isFiveByThree (bounds)) << bounds.toString();
        EXPECT_GE (bounds.getWidth(), 675);
        EXPECT_LE (bounds.getWidth(), 1800);
        EXPECT_EQ (bounds, c.expected);
    }

    // The corner's own path: a drag to 1200 x 800 gives a 5:3 editor.
    editor->getConstrainer()->setBoundsForComponent (editor.get(), { 0, 0, 1200, 800 }, false, false, true, true);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1335, 801));
}

// At 150 % the window is the 2x snapshot of the 900 x 540 window scaled down:
// the dense artwork and the layout scale as one picture. The scale-1 picture
// blown up is much further from it.
TEST_F (EditorWindowSize, At150PercentThePictureIsTheDenseSnapshotScaled)
{
    open();
    const auto dense = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f)
                           .rescaled (1350, 810, juce::Graphics::highResamplingQuality);
    const auto blownUp = snapshot().rescaled (1350, 810, juce::Graphics::highResamplingQuality);

    sizer().menuChosen (150);
    const auto shot = snapshot();
    save (shot, "editor_en_150.png");
    ASSERT_EQ (shot.getBounds(), juce::Rectangle<int> (1350, 810));
    // The whole window, and the meters and bars, where the artwork is.
    const juce::Rectangle<int> artwork = (EditorLayout::inputMeter.getUnion (EditorLayout::outputMeter).getUnion (EditorLayout::macroSliders[0]).toFloat() * 1.5f).toNearestInt();
    for (const auto& area : { shot.getBounds(), artwork })
    {
        const auto toDense = meanDifference (shot, area, dense, area.getPosition());
        const auto toBlownUp = meanDifference (shot, area, blownUp, area.getPosition());
        std::cout << "mean difference at 150 % over " << area.toString() << ": to the dense snapshot " << toDense
                  << ", to the scale-1 one " << toBlownUp << " levels\n";
        EXPECT_LT (toDense, 0.5);
        EXPECT_LT (toDense * 3.0, toBlownUp);
    }
}

TEST_F (EditorWindowSize, ReadoutStandsAboveItsControlAtEverySize)
{
    open();
    sizer().menuChosen (200);
    auto& readout = child<ValueReadout> ("readout");
    auto& power = child<juce::Component> ("power");
    const auto now = juce::Time::getCurrentTime();
    readout.mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &power, &power,
                          now, {}, now, 0, false });
    const auto bar = editor->getLocalArea (&power, power.getLocalBounds());
    const auto label = editor->getLocalArea (&readout, readout.getLocalBounds());
    EXPECT_TRUE (readout.isVisible());
    EXPECT_LT (label.getBottom(), bar.getY());
    EXPECT_NEAR (label.getCentreX(), bar.getCentreX(), 2);
    EXPECT_EQ (label.getHeight(), 32); // the 16 px label, doubled
}

// The size lives in the processor's state: a closed editor reopens at it, a
// state restored while closed opens at its size, one restored while open
// resizes the window.
TEST_F (EditorWindowSize, SizeComesBackThroughTheState)
{
    open();
    sizer().menuChosen (150);
    editor.reset();
    EXPECT_DOUBLE_EQ (host.processor.getEditorScale(), 150.0);
    open();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1350, 810));

    const auto at150 = host.saveState();
    sizer().menuChosen (75);
    const auto at75 = host.saveState();
    editor.reset();

    host.loadState (at150);
    open();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1350, 810));
    host.loadState (at75);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 675; })) << editor->getBounds().toString();
    EXPECT_EQ (editor->getHeight(), 405);
}
