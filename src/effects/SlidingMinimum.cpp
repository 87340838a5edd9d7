/*
 * Sizes and resets the window's storage and finishes each full segment. Infinity marks an empty
 * entry, so it never wins a minimum.
 */
#include "effects/SlidingMinimum.h"

#include <limits>

namespace
{
constexpr float nothing = std::numeric_limits<float>::infinity();
}

void SlidingMinimum::prepare (int length)
{
    windowLength = std::max (1, length);
    segment.assign ((size_t) windowLength, nothing);
    previousTail.assign ((size_t) windowLength + 1, nothing);
    reset();
}

void SlidingMinimum::reset() noexcept
{
    std::fill (previousTail.begin(), previousTail.end(), nothing);
    position = 0;
    runningMinimum = nothing;
}

void SlidingMinimum::closeSegment() noexcept
{
    // Runs backwards so each entry folds in the tail after it: segment {5, 2, 7} gives {2, 2, 7,
    // infinity}.
    for (int j = windowLength - 1; j >= 0; --j)
        previousTail[(size_t) j] = std::min (segment[(size_t) j], previousTail[(size_t) j + 1]);
    position = 0;
}
