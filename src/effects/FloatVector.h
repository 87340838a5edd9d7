#pragma once

// Eight floats as one value (one AVX register or two SSE ones), for the hot
// loops of the true-peak limiter, with GCC's and Clang's vector extensions.
// Only for use inside one source file: these vectors never cross a call
// between separately built files (GCC's note about their calling convention
// is switched off for the files that include this).

#include <algorithm>
#include <cmath>
#include <cstring>

// Functions marked FEROLUNE_VECTOR_CLONES are also built for AVX2 with FMA on
// x86-64 Linux with GCC, chosen at load time where the processor has them (not
// in sanitizer builds: the clones' resolver runs while the program is being
// loaded, before a sanitizer's runtime is ready for it). Functions marked
// FEROLUNE_WIDE_TARGET are built for AVX-512 alone, where one instruction
// takes sixteen floats; call them only where hasWideVectors() says so (other
// builds would split their sixteen-float vectors, at a loss).
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
 #define FEROLUNE_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
 #define FEROLUNE_WIDE_TARGET __attribute__ ((target ("arch=x86-64-v4")))
 #define FEROLUNE_HAS_WIDE_TARGET 1
#else
 #define FEROLUNE_VECTOR_CLONES
 #define FEROLUNE_WIDE_TARGET
 #define FEROLUNE_HAS_WIDE_TARGET 0
#endif

namespace floatvector
{
typedef float Vector __attribute__ ((vector_size (32)));
constexpr int width = (int) (sizeof (Vector) / sizeof (float));

// Sixteen floats: one AVX-512 register.
typedef float Wide __attribute__ ((vector_size (64)));

template <typename V>
constexpr int widthOf = (int) (sizeof (V) / sizeof (float));

// The processor runs FEROLUNE_WIDE_TARGET functions.
bool hasWideVectors() noexcept;

// Loads and stores need no alignment.
template <typename V = Vector>
inline V load (const float* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V>
inline void store (float* p, V v) noexcept { std::memcpy (p, &v, sizeof v); }

inline Vector broadcast (float value) noexcept { return Vector {} + value; }

inline float magnitude (float x) noexcept { return std::abs (x); }
inline Vector magnitude (Vector x) noexcept { return x < 0.0f ? -x : x; }
inline float larger (float a, float b) noexcept { return std::max (a, b); }
inline Vector larger (Vector a, Vector b) noexcept { return a > b ? a : b; }

// A NaN or an infinity as 0 (x - x is 0 only for finite x).
inline float finiteOrZero (float x) noexcept { return x - x == 0.0f ? x : 0.0f; }
inline Vector finiteOrZero (Vector x) noexcept { return x - x == 0.0f ? x : Vector {}; }
} // namespace floatvector

// Block routines on plain arrays (built with FEROLUNE_VECTOR_CLONES).
namespace floatvector
{
// destination[i] = source[i], a NaN or an infinity as 0; the arrays may be the same, not otherwise overlap.
void copyFinite (float* destination, const float* source, int numSamples) noexcept;
// destination[i] = source[i] * gains[i]; destination may be source, not otherwise overlap.
void multiply (float* destination, const float* source, const float* gains, int numSamples) noexcept;
} // namespace floatvector
