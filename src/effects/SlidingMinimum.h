#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The minimum of the last `length` values pushed, in constant time per value
// and without data-dependent branches (van Herk / Gil-Werman): the stream is
// cut into segments of `length` values; a window then spans the start of the
// current segment, whose running minimum is kept, and the end of the previous
// one, whose minima from each position to its end are computed once it is full.
class SlidingMinimum
{
public:
    // Sizes the window (at least one value); allocates.
    void prepare (int length);
    // Forgets every value pushed; never allocates.
    void reset() noexcept;

    // Pushes one value and returns the minimum of the window that ends with it
    // (of every value pushed since the reset while fewer have been).
    float push (float value) noexcept
    {
        segment[(std::size_t) position] = value;
        runningMinimum = position == 0 ? value : std::min (runningMinimum, value);
        const auto minimum = std::min (runningMinimum, previousTail[(std::size_t) position + 1]);
        if (++position == windowLength)
            closeSegment();
        return minimum;
    }

    // Pushes `numSamples` values; minima[i] is what push (values[i]) would
    // return. `minima` may be `values`.
    void push (const float* values, float* minima, int numSamples) noexcept
    {
        // The state in locals, so that the loop keeps it in registers.
        auto pos = position;
        auto running = runningMinimum;
        float* current = segment.data();
        for (int i = 0; i < numSamples; ++i)
        {
            const auto value = values[i];
            current[pos] = value;
            running = pos == 0 ? value : std::min (running, value);
            minima[i] = std::min (running, previousTail[(std::size_t) pos + 1]);
            if (++pos == windowLength)
            {
                closeSegment();
                pos = 0;
            }
        }
        position = pos;
        runningMinimum = running;
    }

private:
    void closeSegment() noexcept;

    // The current segment's values so far; per position j of the previous
    // segment, the minimum of its values from j to its end (one more entry:
    // past the end, nothing).
    std::vector<float> segment, previousTail;
    float runningMinimum = 0.0f;
    int windowLength = 1, position = 0;
};
