#pragma once

#include <atomic>

// A value written by one thread (host automation, message thread) and read by
// another (audio thread) where only the latest value matters and no ordering
// with other memory is needed. Reads and writes are single relaxed atomic
// operations, so a reader sees either the old or the new value, never a torn
// one, and ThreadSanitizer sees no race.
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic() noexcept : value (T {}) {}
    constexpr RelaxedAtomic (T initial) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

    RelaxedAtomic& operator= (T newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator T() const noexcept { return load(); }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
