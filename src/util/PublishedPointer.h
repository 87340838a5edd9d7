#pragma once

#include <atomic>
#include <thread>

// An object the control side replaces while the audio thread uses it: the
// audio thread borrows the current one for at most one block (never waiting),
// and the control side deletes a replaced object only once the audio thread
// has let go of it (waiting at most one block). One audio thread; replacements
// from several control threads must be serialised by the caller.
template <typename T>
class PublishedPointer
{
public:
    explicit PublishedPointer (T* initial) noexcept : current (initial) {}
    ~PublishedPointer() { delete current.load(); }

    // audio thread: announces the object it is about to use, then uses it until release.
    T* acquire() noexcept
    {
        auto* candidate = current.load();
        for (;;)
        {
            inUse.store (candidate);
            auto* confirmed = current.load();
            if (confirmed == candidate)
                return candidate;
            candidate = confirmed;
        }
    }

    // audio thread. release: every use happens before replace sees the object free.
    // (acquire's store stays sequentially consistent: it must be seen before the
    // pointer is read back, which only a full fence orders.)
    void release() noexcept { inUse.store (nullptr, std::memory_order_release); }

    // Control side: publishes `fresh` and deletes the old object once the audio thread no longer uses it.
    void replace (T* fresh)
    {
        auto* old = current.exchange (fresh);
        while (inUse.load() == old)
            std::this_thread::yield();
        delete old;
    }

    // The current object, for a thread that knows no replacement runs (preparation, inspection).
    T* peek() const noexcept { return current.load(); }

    PublishedPointer (const PublishedPointer&) = delete;
    PublishedPointer& operator= (const PublishedPointer&) = delete;

private:
    std::atomic<T*> current;
    // The object the audio thread is using, or null between blocks.
    std::atomic<T*> inUse { nullptr };
};
