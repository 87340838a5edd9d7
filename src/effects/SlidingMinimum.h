#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The minimum of the last `length` values pushed, in constant amortised time
// per value: a queue, in fixed memory, of the values that may still become the
// minimum, increasing from front to back.
class SlidingMinimum
{
public:
    // Sizes the window (at least one value); allocates.
    void prepare (int length);
    // Forgets every value pushed; never allocates.
    void reset() noexcept;

    // Pushes one value and returns the minimum of the window that ends with it.
    float push (float value) noexcept
    {
        // Values no smaller than the new one can never be the minimum again.
        while (count > 0 && values[(std::size_t) wrap (front + count - 1)] >= value)
            --count;

        const auto at = (std::size_t) wrap (front + count);
        values[at] = value;
        stamps[at] = now;
        ++count;

        // Stamps grow by one per push, so at most the front leaves the window.
        if (stamps[(std::size_t) front] <= now - windowLength)
        {
            front = wrap (front + 1);
            --count;
        }
        ++now;
        return values[(std::size_t) front];
    }

private:
    int wrap (int index) const noexcept { return index >= capacity ? index - capacity : index; }

    std::vector<float> values;
    std::vector<std::int64_t> stamps;
    std::int64_t now = 0;
    int windowLength = 1, capacity = 0, front = 0, count = 0;
};
