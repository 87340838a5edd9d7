#include "HostFixture.h"
#include "ScopedEnvironment.h"
#include "VirtualDisplay.h"
#include "ImageDifference.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

class HostEditor : public HostedPlugin
{
};

// The host opens and closes the plug-in's window twenty times on the message
// thread while the audio thread processes and a third thread automates every
// parameter: each window comes up at the plug-in's 900 x 540, audio keeps
// flowing and stays finite, and nothing crashes.
TEST_P (HostEditor, OpensAndClosesWhileProcessingAndAutomating)
{
    if (! VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no X display (install Xvfb)";

    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    const auto parameters = parametersOf (*plugin);

    AudioThread audio (*plugin, 256, 48000.0);
    std::atomic<bool> automating { true };
    std::thread automation ([&] {
        std::mt19937 random (3);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        while (automating.load())
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (unit (random));
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    constexpr int rounds = 20;
    const auto blocksBefore = audio.blocks();
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        auto editor = showEditor (*plugin);
        ASSERT_NE (editor, nullptr);

        EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 900 && editor->getHeight() == 540; }, 3000))
            << editor->getWidth() << " x " << editor->getHeight();
        // Now and then long enough for the plug-in's timers and meters.
        pumpMessages (round % 5 == 0 ? 150 : 15);

        closeEditor (editor);
    }

    automating = false;
    automation.join();
    EXPECT_TRUE (waitForBlocks (audio, 2));
    audio.stop();
    EXPECT_TRUE (audio.outputWasFinite());
    // A 256-sample block is 5.3 ms; the windows took far longer than 20 of them.
    EXPECT_GT (audio.blocks() - blocksBefore, rounds);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostEditor, ::testing::ValuesIn (hostedFormats), formatName);

namespace
{
// The X screen, or the given area of it, as ImageMagick's `import` sees it;
// invalid when the tool is missing or fails.
juce::Image screenshot (const juce::File& file, juce::Rectangle<int> area = {})
{
    file.deleteFile();
    auto command = juce::String ("import -window root ");
    if (! area.isEmpty())
        command << "-crop " << area.getWidth() << "x" << area.getHeight() << "+" << area.getX() << "+" << area.getY() << " +repage ";
    command << "-define png:compression-level=1 " << file.getFullPathName().quoted() << " 2>/dev/null";
    if (std::system (command.toRawUTF8()) != 0)
        return {};
    return juce::ImageFileFormat::loadFrom (file);
}

bool hasImport()
{
    return std::system ("command -v import >/dev/null 2>&1") == 0;
}

// True when `shot` shows the opaque pixels of frame `frame` of a strip of
// frames `frameSize` wide at `where`.
bool showsFrame (const juce::Image& shot, juce::Point<int> where, const juce::Image& strip, int frame, juce::Point<int> frameSize)
{
    if (! shot.isValid() || ! strip.isValid())
        return false;
    for (int y = 0; y < frameSize.y; ++y)
        for (int x = 0; x < frameSize.x; ++x)
        {
            const auto expected = strip.getPixelAt (frame * frameSize.x + x, y);
            if (expected.getAlpha() == 255 && shot.getPixelAt (where.x + x, where.y + y) != expected)
                return false;
        }
    return true;
}
} // namespace

class HostEditorScale : public HostedPlugin
{
};

// A host on a screen at 200 % asks the plug-in to draw at twice its size
// (JUCE's VST3 hosting passes its scale factor on through
// setContentScaleFactor): the window becomes 1800 x 1080 and the bars show
// their artwork with twice the pixels, one image pixel per screen pixel.
TEST_P (HostEditorScale, AtScaleTwoTheEditorIsTwiceAsLargeWithDenseArtwork)
{
    if (! VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no X display (install Xvfb)";

    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto editor = showEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 900 && editor->getHeight() == 540; }, 3000));

    editor->setScaleFactor (2.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 1800 && editor->getHeight() == 1080; }, 3000))
        << editor->getWidth() << " x " << editor->getHeight();

    if (hasImport())
    {
        // Power at its default 0.15 shows frame 19 of the bar strip.
        const auto strip = juce::ImageFileFormat::loadFrom (juce::File (FEROLUNE_ARTWORK_DIR).getChildFile ("bar_green_2x.png"));
        constexpr int powerBarX = 186, powerBarY = 198, defaultFrame = 19;
        const auto where = editor->getScreenPosition() + juce::Point<int> (powerBarX, powerBarY) * 2;
        const auto file = juce::File (FEROLUNE_HOST_OUTPUT_DIR).getChildFile ("vst3_editor_2x.png");
        file.getParentDirectory().createDirectory();
        juce::Image shot;
        const auto shown = runMessageLoopUntil ([&] {
            shot = screenshot (file);
            return showsFrame (shot, where, strip, defaultFrame, { 20, 532 });
        }, 10000);
        EXPECT_TRUE (shown) << "the dense Power bar at " << where.toString() << "; screenshot in " << file.getFullPathName();
    }
    else
    {
        ADD_FAILURE() << "ImageMagick's import is needed for the screenshot";
    }

    closeEditor (editor);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostEditorScale, ::testing::Values (hostedFormats[0]), formatName);

namespace
{
// The tiles of `shot` whose mean colour is not that of the same tile of
// `expected`. Tiles, not pixels: the picture on screen may differ from the
// offscreen one in a glyph's edge, but a part left unpainted shows black
// over every bar, meter, knob and label in it.
std::vector<juce::Rectangle<int>> differingTiles (const juce::Image& shot, const juce::Image& expected)
{
    constexpr int tile = 30;          // px; the 1800 x 1080 window has 60 x 36 tiles
    constexpr double tolerance = 8.0; // mean difference of a channel, 0..255
    std::vector<juce::Rectangle<int>> differing;
    if (! shot.isValid() || shot.getBounds() != expected.getBounds())
    {
        differing.push_back (expected.getBounds());
        return differing;
    }
    for (int top = 0; top < expected.getHeight(); top += tile)
        for (int left = 0; left < expected.getWidth(); left += tile)
        {
            const auto area = juce::Rectangle<int> (left, top, tile, tile).getIntersection (expected.getBounds());
            double sums[3] {};
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto a = shot.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                    sums[0] += a.getRed() - b.getRed();
                    sums[1] += a.getGreen() - b.getGreen();
                    sums[2] += a.getBlue() - b.getBlue();
                }
            const auto pixels = (double) (area.getWidth() * area.getHeight());
            for (const auto sum : sums)
                if (std::abs (sum) / pixels > tolerance)
                {
                    differing.push_back (area);
                    break;
                }
        }
    return differing;
}
} // namespace

class HostEditorOpensAtScaleTwo : public HostedPlugin
{
};

// A host whose screen is at 200 % passes its scale before the window is on
// screen (LV2's ui:scaleFactor as it opens the editor): every open shows the
// whole 1800 x 1080 editor as the editor draws itself at scale 2, not only
// the 900 x 540 it had before the scale arrived with black around it.
TEST_P (HostEditorOpensAtScaleTwo, EveryOpenShowsTheWholeEditor)
{
    if (! VirtualDisplay::isAvailable() || ! hasImport())
        GTEST_SKIP() << "no X display (install Xvfb) or no import (install imagemagick)";

    const juce::File goldenFile (FEROLUNE_EDITOR_GOLDEN_2X);
    const auto expected = juce::ImageFileFormat::loadFrom (goldenFile);
    ASSERT_TRUE (expected.isValid()) << goldenFile.getFullPathName();

    // The picture is the English editor's.
    const ScopedEnvironment language { { "LANGUAGE", "en_US" } };
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    // Without the plug-in's help JUCE's LV2 hosting loses the size in about
    // one open in five, so twenty opens miss that in about one run in a
    // hundred; its VST3 hosting has shown the whole window every time.
    const int opens = juce::String (GetParam().name) == "LV2" ? 20 : 4;
    int whole = 0;
    for (int open = 0; open < opens; ++open)
    {
        SCOPED_TRACE (testing::Message() << "open " << open);
        auto editor = showEditor (*plugin, 2.0f);
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 1800 && editor->getHeight() == 1080; }, 3000))
            << editor->getWidth() << " x " << editor->getHeight();

        const auto file = juce::File (FEROLUNE_HOST_OUTPUT_DIR)
                              .getChildFile (juce::String ("scale2_") + GetParam().name + "_open" + juce::String (open) + ".png");
        file.getParentDirectory().createDirectory();
        std::vector<juce::Rectangle<int>> differing;
        // Until the window has painted (a window that misses a part never
        // paints it); the host and the plug-in run between two captures.
        bool shown = false;
        for (int attempt = 0; attempt < 10 && ! shown; ++attempt)
        {
            pumpMessages (100);
            differing = differingTiles (screenshot (file, { editor->getScreenPosition(), { 1800, 1080 } }), expected);
            shown = differing.empty();
        }
        if (shown)
            ++whole;
        else
            ADD_FAILURE() << differing.size() << " of 2160 tiles differ from " << goldenFile.getFullPathName() << ", "
                          << std::count_if (differing.begin(), differing.end(), [] (auto tile) { return tile.getX() >= 900 && tile.getY() >= 540; })
                          << " of them in the bottom-right quarter; capture in " << file.getFullPathName();

        closeEditor (editor);
    }
    EXPECT_EQ (whole, opens);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostEditorOpensAtScaleTwo, ::testing::ValuesIn (hostedFormats), formatName);
class HostEditorResize : public HostedPlugin
{
};

// A host resizes the plug-in's window to 1350 x 810 (what JUCE's hosting does
// when its window is resized: VST3 canResize, checkSizeConstraint, onSize;
// LV2 the UI's resize interface):
// the plug-in draws at 150 % from its dense artwork, keeps the size in its
// state and reopens at it; a host scale factor of 2 on top doubles the window
// and leaves the user's size alone.
TEST_P (HostEditorResize, HostResizeTo150PercentShowsTheDenseArtworkAndIsKept)
{
    if (! VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no X display (install Xvfb)";
    if (! hasImport())
        FAIL() << "ImageMagick's import is needed for the screenshot";

    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto editor = showEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 900 && editor->getHeight() == 540; }, 3000));

    editor->setSize (1350, 810);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 1350 && editor->getHeight() == 810; }, 3000))
        << editor->getWidth() << " x " << editor->getHeight();

    // Power at its default shows frame 19; at 150 % its 10 x 266 frame covers
    // 15 x 399 screen pixels. The dense frame scaled to that is what should
    // show, not the scale-1 frame blown up.
    const auto artwork = juce::File (FEROLUNE_ARTWORK_DIR);
    const auto dense = juce::ImageFileFormat::loadFrom (artwork.getChildFile ("bar_green_2x.png"));
    const auto plain = juce::ImageFileFormat::loadFrom (artwork.getChildFile ("bar_green.png"));
    constexpr int frame = 19, frameWidth = 10, frameHeight = 266;
    const juce::Rectangle<int> shown (15, 399);
    const auto denseFrame = dense.getClippedImage ({ frame * frameWidth * 2, 0, frameWidth * 2, frameHeight * 2 })
                                .rescaled (shown.getWidth(), shown.getHeight(), juce::Graphics::highResamplingQuality);
    const auto blownUpFrame = plain.getClippedImage ({ frame * frameWidth, 0, frameWidth, frameHeight })
                                  .rescaled (shown.getWidth(), shown.getHeight(), juce::Graphics::highResamplingQuality);
    constexpr int powerBarX = 186, powerBarY = 198;
    const auto where = shown + editor->getScreenPosition() + (juce::Point<float> (powerBarX, powerBarY) * 1.5f).roundToInt();
    const auto file = juce::File (FEROLUNE_HOST_OUTPUT_DIR).getChildFile (juce::String (GetParam().name).toLowerCase() + "_editor_150.png");
    file.getParentDirectory().createDirectory();
    double toDense = 0.0, toBlownUp = 0.0;
    const auto shown150 = runMessageLoopUntil ([&] {
        const auto shot = screenshot (file);
        if (! shot.isValid())
            return false;
        toDense = meanDifference (shot, where, denseFrame, {});
        toBlownUp = meanDifference (shot, where, blownUpFrame, {});
        return toDense < 4.0 && toDense * 2.0 < toBlownUp;
    }, 10000);
    EXPECT_TRUE (shown150) << "the Power bar at " << where.toString() << ": " << toDense << " levels from the dense frame, "
                           << toBlownUp << " from the scale-1 one; screenshot in " << file.getFullPathName();
    std::cout << "Power bar at 150 %: " << toDense << " levels from the dense frame, " << toBlownUp << " from the scale-1 one\n";

    const auto document = savedPluginDocument (*plugin);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("EditorScale"), "150");

    // A VST3 frame of another proportion: the plug-in takes the largest 5:3
    // size in it and tells the host (checkSizeConstraint), so the frame
    // follows. (LV2 hosts are not offered such frames: the bundle declares
    // ui:noUserResize, see the next test.)
    if (juce::String (GetParam().name) == "VST3")
    {
        editor->setSize (1200, 600);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 1000 && editor->getHeight() == 600; }, 3000))
            << editor->getWidth() << " x " << editor->getHeight();
        EXPECT_EQ (savedPluginDocument (*plugin)->getStringAttribute ("EditorScale"), "111.1");
        editor->setSize (1350, 810);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 1350 && editor->getHeight() == 810; }, 3000));
    }

    // A host scale on top multiplies the window, not the user's size.
    editor->setScaleFactor (2.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 2700 && editor->getHeight() == 1620; }, 3000))
        << editor->getWidth() << " x " << editor->getHeight();
    EXPECT_EQ (savedPluginDocument (*plugin)->getStringAttribute ("EditorScale"), "150");

    closeEditor (editor);

    editor = showEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 1350 && editor->getHeight() == 810; }, 3000))
        << "reopened at " << editor->getWidth() << " x " << editor->getHeight();
    closeEditor (editor);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostEditorResize, ::testing::ValuesIn (hostedFormats), formatName);

// The plug-in resizes its own window (as its corner, menu and keys do) and the
// host's frame follows: here a state restored while the window is open
// carries 75 %. Through LV2 the host does not offer resizing the frame itself.
TEST_P (HostEditorResize, HostFrameFollowsThePluginsOwnResize)
{
    if (! VirtualDisplay::isAvailable())
        GTEST_SKIP() << "no X display (install Xvfb)";

    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto editor = showEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 900 && editor->getHeight() == 540; }, 3000));
    if (juce::String (GetParam().name) == "LV2")
    {
        EXPECT_FALSE (editor->isResizable());
    }

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto at75 = EmbeddedState::withPluginDocument (state, [] (juce::XmlElement& document) {
        document.setAttribute ("EditorScale", "75");
    });
    ASSERT_FALSE (at75.isEmpty());
    plugin->setStateInformation (at75.getData(), (int) at75.getSize());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor->getWidth() == 675 && editor->getHeight() == 405; }, 3000))
        << editor->getWidth() << " x " << editor->getHeight();

    closeEditor (editor);
}
