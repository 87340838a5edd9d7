#pragma once

#include <cstddef>

// Counts heap allocations made by the current thread while an instance is
// alive. The test binary replaces the global operator new/delete to feed it;
// nothing else is changed by the replacement.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    // Allocations on this thread since construction.
    std::size_t getCount() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t startCount;
};

// Allocations made by the current thread since it started (only counted while a counter is alive).
std::size_t allocationsOnThisThread() noexcept;
