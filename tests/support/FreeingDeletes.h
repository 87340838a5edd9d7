#pragma once

#include <cstdlib>
#include <new>

// The replacement `operator delete` forms of a test binary whose replacement
// `operator new` forms all allocate with malloc or posix_memalign: each one
// frees. Replacement functions cannot be inline, so include this header in
// exactly one source file of a binary, the one that replaces `operator new`.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
