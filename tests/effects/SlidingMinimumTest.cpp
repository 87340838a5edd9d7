#include "effects/SlidingMinimum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

// Every output against the minimum taken directly over the window, across
// segment boundaries and a reset in the middle of a segment; the values fall
// in runs and steps as well as at random, as a limiter's gains do.
TEST (SlidingMinimum, EqualsTheMinimumOverTheWindow)
{
    for (const int length : { 1, 2, 7, 64, 133 })
    {
        SCOPED_TRACE (length);
        SlidingMinimum window;
        window.prepare (length);

        std::mt19937 random (1234u + (unsigned) length);
        std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
        std::vector<float> pushed;
        for (int i = 0; i < 2000; ++i)
        {
            if (i == 777)
            {
                window.reset();
                pushed.clear();
            }
            const auto value = i % 300 < 100 ? uniform (random) : (i % 300 < 200 ? 1.0f - 0.001f * (float) (i % 100) : 0.5f);
            pushed.push_back (value);
            const auto from = pushed.size() > (size_t) length ? pushed.end() - length : pushed.begin();
            ASSERT_EQ (window.push (value), *std::min_element (from, pushed.end())) << "push " << i;
        }
    }
}
