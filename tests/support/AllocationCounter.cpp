/*
 * Replaces the global allocating operator new forms so that every call goes through
 * noteAllocation. That counts only on the calling thread, and only while a ScopedAllocationCounter
 * is alive on it. Each counter remembers the total when it was built and reports the difference,
 * so nested counters each see their own span.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// thread_local, so allocations on other threads never reach a counter on this one.
thread_local std::size_t allocationCount = 0;
thread_local int activeCounters = 0;

void noteAllocation() noexcept
{
    if (activeCounters > 0)
        ++allocationCount;
}

void* allocate (std::size_t size)
{
    noteAllocation();
    // A zero-byte request still gets its own pointer. A failure throws bad_alloc, as a throwing
    // operator new must.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    // Rounds the size up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 becomes
    // 128, and 0 bytes becomes 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (auto* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocationCount) { ++activeCounters; }
ScopedAllocationCounter::~ScopedAllocationCounter() { --activeCounters; }
std::size_t ScopedAllocationCounter::getCount() const noexcept { return allocationCount - startCount; }
std::size_t allocationsOnThisThread() noexcept { return allocationCount; }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

#include "FreeingDeletes.h"
