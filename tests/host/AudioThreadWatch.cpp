/*
 * Intercepts the C heap functions, operator new, blocking pthread lock and wait calls, semaphores,
 * sleeps and yields, so that each call made on a thread inside a ScopedAudioCallback records its
 * call stack. Every hook first calls note, then forwards the call. Heap calls go to glibc's
 * internal entry points, and the rest go to the next definition found with dlsym. note captures a
 * backtrace into a fixed table: it bumps the count of a matching record or appends a new one. The
 * watched thread is the only writer, and numRecords publishes records with release and is read
 * with acquire. In sanitizer builds the hooks below are not compiled, and only the bookkeeping
 * remains.
 */
#include "AudioThreadWatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

// Sanitizer runtimes interpose these functions themselves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define FEROLUNE_WATCH_AUDIO_THREAD 0
#else
    // isActive reports this value; the interposing definitions at the end of the file exist only
    // when it is 1.
    #define FEROLUNE_WATCH_AUDIO_THREAD 1
#endif

namespace AudioThreadWatch
{
namespace
{
// Distinct stacks kept; a session shows a handful, so more means a flood.
constexpr int maxRecords = 256;

// kind, function, depth and frames are written once, before numRecords makes the record visible;
// only count changes afterwards, in place, with fetch_add.
struct Record
{
    Kind kind;
    const char* function;
    std::atomic<std::size_t> count;
    // How many frames backtrace returned, at most maxFrames; only this prefix of frames is
    // compared or copied.
    int depth;
    void* frames[maxFrames];
};

// Static storage, so recording never allocates. Slots at or past numRecords may still hold data
// from before a reset and are never read.
Record records[maxRecords];
std::atomic<int> numRecords { 0 };

// Set only inside a ScopedAudioCallback. inHook stops the recording from
// counting what backtrace() itself may do.
thread_local bool watched = false;
thread_local bool inHook = false;

// Stacks match only when kind, depth and every frame pointer agree, so the same call reached
// through another caller gets a record of its own.
bool sameStack (const Record& record, Kind kind, void* const* frames, int depth) noexcept
{
    return record.kind == kind && record.depth == depth
        && std::memcmp (record.frames, frames, sizeof (void*) * (std::size_t) depth) == 0;
}
} // namespace

// Any thread; records only on a watched thread. One watched thread at a time
// writes the records, others only read them after it stopped.
void note (Kind kind, const char* function) noexcept
{
    // On an unwatched thread a hook costs only these two thread-local reads.
    if (! watched || inHook)
        return;
    inHook = true;

    void* frames[maxFrames];
    // depth is in 0..maxFrames, so the memcmp and memcpy below stay within frames.
    const auto depth = ::backtrace (frames, maxFrames);
    const auto known = numRecords.load (std::memory_order_acquire);

    bool seen = false;
    // Linear scan over at most 256 published records; the loop stops at the first match.
    for (int i = 0; i < known && ! seen; ++i)
        if (sameStack (records[i], kind, frames, depth))
        {
            records[i].count.fetch_add (1, std::memory_order_relaxed);
            seen = true;
        }

    // With all 256 slots taken a new stack is dropped, while stacks already recorded keep
    // counting.
    if (! seen && known < maxRecords)
    {
        auto& record = records[known];
        record.kind = kind;
        record.function = function;
        record.count.store (1, std::memory_order_relaxed);
        record.depth = depth;
        std::memcpy (record.frames, frames, sizeof (void*) * (std::size_t) depth);
        // Stored last, with release, so a reader that acquires numRecords sees a complete record.
        numRecords.store (known + 1, std::memory_order_release);
    }

    inHook = false;
}

// watched is thread_local, so only the constructing thread is watched. The destructor sets it
// false rather than restoring a previous value.
ScopedAudioCallback::ScopedAudioCallback() noexcept { watched = true; }
ScopedAudioCallback::~ScopedAudioCallback() { watched = false; }

bool isActive() noexcept { return FEROLUNE_WATCH_AUDIO_THREAD != 0; }

// Runs one backtrace outside any watch; the four captured frames are discarded.
void warmUp()
{
    void* frames[4];
    ::backtrace (frames, 4);
}

void reset()
{
    // Only the count is cleared; old slots are overwritten as new stacks arrive, with their counts
    // starting again at 1.
    numRecords.store (0, std::memory_order_release);
}

std::vector<Hit> hits()
{
    std::vector<Hit> result;
    const auto known = numRecords.load (std::memory_order_acquire);
    for (int i = 0; i < known; ++i)
    {
        const auto& record = records[i];
        // Copies each record by value. function points at the literal that the hook passed to
        // note, and frames beyond depth stay zero from the value-initialised array.
        Hit hit { record.kind, record.function, record.count.load(), record.depth, {} };
        std::memcpy (hit.frames.data(), record.frames, sizeof (void*) * (std::size_t) record.depth);
        result.push_back (hit);
    }
    return result;
}

const char* nameOf (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::allocation: return "allocation";
        case Kind::release:    return "release";
        case Kind::lock:       return "lock";
        case Kind::wait:       return "wait";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}
} // namespace AudioThreadWatch

#if FEROLUNE_WATCH_AUDIO_THREAD

using AudioThreadWatch::Kind;
using AudioThreadWatch::note;

// glibc's own allocator entry points, which its malloc and free forward to.
extern "C" void* __libc_malloc (std::size_t) noexcept;
extern "C" void* __libc_calloc (std::size_t, std::size_t) noexcept;
extern "C" void* __libc_realloc (void*, std::size_t) noexcept;
extern "C" void __libc_free (void*) noexcept;
// Used for memalign, aligned_alloc and posix_memalign alike.
extern "C" void* __libc_memalign (std::size_t, std::size_t) noexcept;

namespace
{
// The next definition of a function (libc's), looked up on first use.
template <typename Function>
Function next (std::atomic<void*>& slot, const char* name, const char* version = nullptr) noexcept
{
    // The cached pointer is used when present. Two threads racing on the first call both look up
    // the same symbol, and a relaxed store of the pointer is all that is kept.
    auto* f = slot.load (std::memory_order_relaxed);
    if (f == nullptr)
    {
        // RTLD_NEXT skips this binary's own definition, so the call reaches the following one
        // instead of recursing into the hook. With no version given, or none found, a plain dlsym
        // is tried.
        f = version != nullptr ? ::dlvsym (RTLD_NEXT, name, version) : nullptr;
        if (f == nullptr)
            f = ::dlsym (RTLD_NEXT, name);
        slot.store (f, std::memory_order_relaxed);
    }
    return reinterpret_cast<Function> (f);
}

// FEROLUNE_NEXT(x) resolves x through the slot next_x and casts it to x's own pointer type;
// FEROLUNE_SLOT(x) declares that slot.
#define FEROLUNE_NEXT(name) next<decltype (&::name)> (next_##name, #name)
#define FEROLUNE_SLOT(name) std::atomic<void*> next_##name { nullptr };

FEROLUNE_SLOT (pthread_mutex_lock)
FEROLUNE_SLOT (pthread_mutex_timedlock)
FEROLUNE_SLOT (pthread_rwlock_rdlock)
FEROLUNE_SLOT (pthread_rwlock_wrlock)
FEROLUNE_SLOT (sem_wait)
FEROLUNE_SLOT (sem_timedwait)
FEROLUNE_SLOT (pthread_cond_wait)
FEROLUNE_SLOT (pthread_cond_timedwait)
FEROLUNE_SLOT (nanosleep)
FEROLUNE_SLOT (clock_nanosleep)
FEROLUNE_SLOT (usleep)
FEROLUNE_SLOT (sched_yield)

// The condition variable functions exist in two versions; the current one
// is the one every program links against.
constexpr const char* conditionVersion = "GLIBC_2.3.2";

void* alignedBlock (std::size_t alignment, std::size_t size) noexcept
{
    // A zero size is raised to 1 byte.
    return __libc_memalign (alignment, size == 0 ? 1 : size);
}
} // namespace

extern "C"
{
void* malloc (std::size_t size) noexcept
{
    note (Kind::allocation, "malloc");
    // Heap hooks forward straight to glibc's __libc_* entry points, so they need no dlsym lookup.
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    note (Kind::allocation, "calloc");
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    note (Kind::allocation, "realloc");
    return __libc_realloc (p, size);
}

void free (void* p) noexcept
{
    // free(nullptr) is forwarded but not recorded.
    if (p != nullptr)
        note (Kind::release, "free");
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    note (Kind::allocation, "memalign");
    return alignedBlock (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    note (Kind::allocation, "aligned_alloc");
    return alignedBlock (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    note (Kind::allocation, "posix_memalign");
    // Alignment must be a power of two of at least sizeof(void*). For example, 24 fails because 24
    // & 23 is 16, and 16 passes. On failure *result is left untouched.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    auto* p = alignedBlock (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    note (Kind::lock, "pthread_mutex_lock");
    return FEROLUNE_NEXT (pthread_mutex_lock) (mutex);
}

int pthread_mutex_timedlock (pthread_mutex_t* mutex, const struct timespec* until) noexcept
{
    note (Kind::lock, "pthread_mutex_timedlock");
    return FEROLUNE_NEXT (pthread_mutex_timedlock) (mutex, until);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    note (Kind::lock, "pthread_rwlock_rdlock");
    return FEROLUNE_NEXT (pthread_rwlock_rdlock) (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    note (Kind::lock, "pthread_rwlock_wrlock");
    return FEROLUNE_NEXT (pthread_rwlock_wrlock) (lock);
}

int sem_wait (sem_t* semaphore)
{
    note (Kind::wait, "sem_wait");
    return FEROLUNE_NEXT (sem_wait) (semaphore);
}

int sem_timedwait (sem_t* semaphore, const struct timespec* until)
{
    note (Kind::wait, "sem_timedwait");
    return FEROLUNE_NEXT (sem_timedwait) (semaphore, until);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    note (Kind::wait, "pthread_cond_wait");
    // The versioned lookup makes the call reach the conditionVersion definition, not whatever an
    // unversioned dlsym would pick.
    return next<decltype (&::pthread_cond_wait)> (next_pthread_cond_wait, "pthread_cond_wait", conditionVersion) (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    note (Kind::wait, "pthread_cond_timedwait");
    return next<decltype (&::pthread_cond_timedwait)> (next_pthread_cond_timedwait, "pthread_cond_timedwait", conditionVersion) (condition, mutex, until);
}

int nanosleep (const struct timespec* duration, struct timespec* remaining)
{
    note (Kind::wait, "nanosleep");
    return FEROLUNE_NEXT (nanosleep) (duration, remaining);
}

int clock_nanosleep (clockid_t clock, int flags, const struct timespec* duration, struct timespec* remaining)
{
    note (Kind::wait, "clock_nanosleep");
    return FEROLUNE_NEXT (clock_nanosleep) (clock, flags, duration, remaining);
}

int usleep (useconds_t microseconds)
{
    note (Kind::wait, "usleep");
    return FEROLUNE_NEXT (usleep) (microseconds);
}

int sched_yield() noexcept
{
    note (Kind::wait, "sched_yield");
    return FEROLUNE_NEXT (sched_yield)();
}
} // extern "C"

// The C++ allocation functions go through the counted malloc and free.
namespace
{
void* allocateOrThrow (std::size_t size)
{
    // Going through std::malloc reaches the malloc hook above, so note records the allocation. A
    // zero size is raised to 1.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    void* p = nullptr;
    // Alignment below sizeof(void*) is raised to it so posix_memalign accepts it; the
    // posix_memalign hook records the call.
    if (posix_memalign (&p, std::max (static_cast<std::size_t> (alignment), sizeof (void*)), size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
// The nothrow forms return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

#include "FreeingDeletes.h"

#endif
