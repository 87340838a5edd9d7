#pragma once

#include <atomic>
#include <thread>

// Lets a writer replace something that other threads use without locks
// (a callback, a parameter pointer) and then wait until every use that may
// still see the old one has finished, so the old one can be freed safely.
// Users never wait; only the writer does, for the length of a call.
class QuiescenceGuard
{
public:
    // Held by a user around one load-and-use of the guarded thing.
    class Use
    {
    public:
        explicit Use (QuiescenceGuard& g) noexcept : guard (g) { guard.active.fetch_add (1, std::memory_order_seq_cst); }
        ~Use() { guard.active.fetch_sub (1, std::memory_order_seq_cst); }
        Use (const Use&) = delete;
        Use& operator= (const Use&) = delete;

    private:
        QuiescenceGuard& guard;
    };

    // Writer: call after publishing the new value. Returns once no use that
    // began before the publication is still running. Must not be called from
    // inside a Use on the same thread.
    void waitForUsersToLeave() const noexcept
    {
        while (active.load (std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> active { 0 };
};
