#pragma once

#include <array>
#include <cstddef>
#include <vector>

// Catches what the audio thread must never do inside a plug-in's block
// callback: heap calls (malloc, calloc, realloc, free, aligned forms and
// operator new/delete) and blocking waits (pthread mutex and rwlock locks,
// semaphore and condition waits, sleeps, yields). This binary defines those
// functions itself, so calls from a loaded plug-in bundle resolve to them
// through the global symbol table. Try-locks are not counted.
//
// Only a thread inside a ScopedAudioCallback is watched. The first time a
// distinct call stack appears it is recorded with glibc's backtrace(), from
// fixed storage, so the recording itself neither allocates nor locks.
namespace AudioThreadWatch
{
enum class Kind
{
    allocation, // malloc, calloc, realloc, aligned forms, operator new
    release,    // free, operator delete
    lock,       // a blocking mutex or rwlock lock
    wait        // semaphore or condition wait, sleep, yield
};

constexpr int maxFrames = 48;

// One distinct call stack that did something watched.
struct Hit
{
    Kind kind;
    const char* function; // the intercepted function, e.g. "pthread_mutex_lock"
    std::size_t count;    // how often this stack came by
    int depth;
    std::array<void*, maxFrames> frames;
};

// Marks the calling thread as the audio thread inside the block callback for
// its lifetime (audio thread).
class ScopedAudioCallback
{
public:
    ScopedAudioCallback() noexcept;
    ~ScopedAudioCallback();
    ScopedAudioCallback (const ScopedAudioCallback&) = delete;
    ScopedAudioCallback& operator= (const ScopedAudioCallback&) = delete;
};

// False in sanitizer builds, whose runtimes own these functions.
bool isActive() noexcept;

// Loads the unwinder once, so the first recorded stack does not allocate.
void warmUp();

// Forgets every record; call while no thread is watched.
void reset();

// The records so far; call after the watched thread has stopped.
std::vector<Hit> hits();

const char* nameOf (Kind kind) noexcept;
} // namespace AudioThreadWatch
