#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The sizes the editor's window takes: 75 % to 200 % of 900 x 540 in steps
// of 5 x 3 px (see EditorScaleSetting), and the factor that scales the 900 x
// 540 layout into a window of any size.
namespace EditorSize
{
// The sizes the menu offers, in percent.
inline constexpr std::array<int, 5> menuPercents { 75, 100, 125, 150, 200 };

// The window at a size in percent, on the step grid and within the limits.
juce::Rectangle<int> boundsFor (double percent);

// The size in percent that a window of this size shows (the largest step
// that fits in it, within the limits).
double percentOf (int width, int height);

// The factor that fits the 900 x 540 layout into a window of this size.
float pictureScale (int width, int height);

// The next size the menu offers above (direction > 0) or below the given
// one; the largest or smallest size when there is none.
double nextMenuSize (double percent, int direction);

// Keeps the window 5:3 on the step grid within 675 x 405 and 1800 x 1080,
// whichever edge or corner is dragged; JUCE's corner, the Standalone window
// and the VST3 host's checks all ask it.
class Constrainer final : public juce::ComponentBoundsConstrainer
{
public:
    Constrainer();

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;
};
} // namespace EditorSize
