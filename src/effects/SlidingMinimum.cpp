#include "effects/SlidingMinimum.h"

#include <algorithm>

void SlidingMinimum::prepare (int length)
{
    windowLength = std::max (1, length);
    // The window's values plus the one pushed before the oldest leaves.
    capacity = windowLength + 1;
    values.assign ((size_t) capacity, 0.0f);
    stamps.assign ((size_t) capacity, 0);
    reset();
}

void SlidingMinimum::reset() noexcept
{
    now = 0;
    front = 0;
    count = 0;
}
