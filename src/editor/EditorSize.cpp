/*
 * Turns window sizes into whole steps of the step grid and back. Each public function rounds or
 * floors a size to a step count, clamps it between smallestSteps and largestSteps, and builds the
 * rectangle from that count, so every size handed out keeps the exact step proportion. Constrainer
 * applies the same rounding after JUCE's own checks, so both drags and menu choices land on the
 * grid.
 */
#include "editor/EditorSize.h"

#include "editor/EditorLayout.h"
#include "processor/EditorScaleSetting.h"

#include <cmath>

namespace EditorSize
{
using namespace EditorScaleSetting;

// Ties the step grid to the layout: the default step count must give exactly the 900 x 540 layout,
// or the picture would not fill the window at 100 %.
static_assert (defaultSteps * stepWidth == EditorLayout::width && defaultSteps * stepHeight == EditorLayout::height,
               "100 % is the layout's own size");

namespace
{
juce::Rectangle<int> boundsOfSteps (int steps)
{
    return { steps * stepWidth, steps * stepHeight };
}
} // namespace

juce::Rectangle<int> boundsFor (double percent)
{
    return boundsOfSteps (stepsFor (percent));
}

double percentOf (int width, int height)
{
    // Integer division floors each axis, and the smaller count is the largest step that fits on
    // both axes; with the 5 x 3 step the header names, 1000 x 540 gives 200 and 180 steps, so 180.
    const auto steps = juce::jmin (width / stepWidth, height / stepHeight);
    return EditorScaleSetting::percentOf (juce::jlimit (smallestSteps, largestSteps, steps));
}

float pictureScale (int width, int height)
{
    // Uses the tighter axis, so a window off the 5:3 proportion still shows the whole layout, with
    // a margin on the looser axis.
    return juce::jmin ((float) width / (float) EditorLayout::width, (float) height / (float) EditorLayout::height);
}

double nextMenuSize (double percent, int direction)
{
    // Sizes within half a step count as the same size.
    const auto steps = stepsFor (percent);
    if (direction > 0)
    {
        for (const auto size : menuPercents)
            if (stepsFor (size) > steps)
                return size;
        return menuPercents.back();
    }
    // Any direction that is not positive, zero included, searches downward.
    for (auto size = menuPercents.rbegin(); size != menuPercents.rend(); ++size)
        if (stepsFor (*size) < steps)
            return *size;
    return menuPercents.front();
}

Constrainer::Constrainer()
{
    const auto smallest = boundsOfSteps (smallestSteps);
    const auto largest = boundsOfSteps (largestSteps);
    setSizeLimits (smallest.getWidth(), smallest.getHeight(), largest.getWidth(), largest.getHeight());
    // The proportion comes from the step itself, so it matches every size boundsOfSteps can build.
    setFixedAspectRatio ((double) stepWidth / (double) stepHeight);
}

void Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                               bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop, isStretchingLeft, isStretchingBottom,
                                                   isStretchingRight);
    // JUCE keeps the proportion to the nearest pixel; the nearest step keeps it exactly.
    const auto steps = (int) std::lround (0.5 * ((double) bounds.getWidth() / stepWidth + (double) bounds.getHeight() / stepHeight));
    const auto size = boundsOfSteps (juce::jlimit (smallestSteps, largestSteps, steps));
    // A dragged left or top edge moves; the opposite one stays.
    const auto x = isStretchingLeft ? bounds.getRight() - size.getWidth() : bounds.getX();
    const auto y = isStretchingTop ? bounds.getBottom() - size.getHeight() : bounds.getY();
    bounds = size.withPosition (x, y);
}
} // namespace EditorSize
