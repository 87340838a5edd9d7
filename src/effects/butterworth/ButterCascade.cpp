#include "effects/butterworth/ButterCascade.h"

#include <algorithm>

namespace Filter::Butter
{
namespace
{
// Samples per pass: each group of sections runs over this many samples before
// the next group starts, keeping its coefficients and histories in registers.
// 64 stereo doubles fit in 1 kB of stack, well inside the L1 cache.
constexpr size_t chunkLength = 64;

#if defined(__GNUC__) || defined(__clang__)
typedef double Double2 __attribute__ ((vector_size (16)));
inline double lane (Double2 v, int i) noexcept { return v[i]; }
#else
struct Double2
{
    double v[2];
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
};
inline double lane (Double2 v, int i) noexcept { return v.v[i]; }
#endif

// The loops over the sections of a group must be unrolled for the sections to
// stay in registers; -O2 does not unroll them by itself.
#if defined(__clang__)
#define FEROLUNE_UNROLL _Pragma ("unroll")
#elif defined(__GNUC__)
#define FEROLUNE_UNROLL _Pragma ("GCC unroll 3")
#else
#define FEROLUNE_UNROLL
#endif

template <typename T>
inline T broadcast (double v) noexcept { return T { v, v }; }
template <>
inline double broadcast<double> (double v) noexcept { return v; }

// One section's coefficients and history, held in registers while it runs.
template <typename T>
struct Section
{
    T b0, b1, b2, a1, a2;
    T x1, x2, y1, y2;

    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, ordered so that only the last
    // multiply-subtract waits for the previous output.
    inline T tick (T x) noexcept
    {
        const auto y = ((b0 * x + b1 * x1) + (b2 * x2 - a2 * y2)) - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

template <typename T>
inline void loadCoefficients (Section<T>& r, const Biquad& q) noexcept
{
    r.b0 = broadcast<T> (q.b0);
    r.b1 = broadcast<T> (q.b1);
    r.b2 = broadcast<T> (q.b2);
    r.a1 = broadcast<T> (q.a1);
    r.a2 = broadcast<T> (q.a2);
}

// Histories of one section on the channels running together.
struct MonoHistory
{
    BiquadState& h;

    void load (Section<double>& r) const noexcept
    {
        r.x1 = h.x1;
        r.x2 = h.x2;
        r.y1 = h.y1;
        r.y2 = h.y2;
    }

    void store (const Section<double>& r) const noexcept { h = { r.x2, r.y2, r.x1, r.y1 }; }
};

struct StereoHistory
{
    BiquadState& l;
    BiquadState& r;

    void load (Section<Double2>& s) const noexcept
    {
        s.x1 = Double2 { l.x1, r.x1 };
        s.x2 = Double2 { l.x2, r.x2 };
        s.y1 = Double2 { l.y1, r.y1 };
        s.y2 = Double2 { l.y2, r.y2 };
    }

    void store (const Section<Double2>& s) const noexcept
    {
        l = { lane (s.x2, 0), lane (s.y2, 0), lane (s.x1, 0), lane (s.y1, 0) };
        r = { lane (s.x2, 1), lane (s.y2, 1), lane (s.x1, 1), lane (s.y1, 1) };
    }
};

// Runs K consecutive sections over the buffer as a wavefront: in each step
// section k handles sample step - k, whose input section k - 1 produced in the
// step before and handed over in a register. The K recursions are independent
// within a step, so the CPU overlaps them instead of waiting out one section's
// feedback latency at a time; the buffer is read once and written once per step.
template <int K, typename T>
inline void runWavefront (Section<T>* r, T* buffer, size_t n) noexcept
{
    T carry[K > 1 ? K - 1 : 1] {}; // carry[k]: section k's latest output, the input of section k + 1

    const auto step = [&] (size_t index, bool guarded) {
        FEROLUNE_UNROLL
        for (int k = K - 1; k >= 1; --k)
        {
            if (guarded && ! (index >= (size_t) k && index - (size_t) k < n))
                continue;
            const auto y = r[k].tick (carry[k - 1]);
            if (k == K - 1)
                buffer[index - (size_t) k] = y;
            else
                carry[k] = y;
        }

        if (! guarded || index < n)
        {
            const auto y = r[0].tick (buffer[index]);
            if (K == 1)
                buffer[index] = y;
            else
                carry[0] = y;
        }
    };

    const auto total = n + K - 1;
    size_t index = 0;
    for (; index < std::min (total, (size_t) K - 1); ++index)
        step (index, true);
    for (; index < n; ++index)
        step (index, false);
    for (; index < total; ++index)
        step (index, true);
}

template <int K, typename T, typename HistoryAt>
inline void runGroup (const Biquad* sections, int first, HistoryAt historyAt, T* buffer, size_t n) noexcept
{
    Section<T> r[K];
    FEROLUNE_UNROLL
    for (int k = 0; k < K; ++k)
    {
        loadCoefficients (r[k], sections[first + k]);
        historyAt (first + k).load (r[k]);
    }

    runWavefront<K> (r, buffer, n);

    FEROLUNE_UNROLL
    for (int k = 0; k < K; ++k)
        historyAt (first + k).store (r[k]);
}

// All sections over one chunk, in wavefront groups of three and two (four
// already run out of the 16 vector registers of x86-64 and go slower); a single
// section is left over only for a one-section cascade.
template <typename T, typename HistoryAt>
inline void runChunk (const Biquad* sections, int numStages, HistoryAt historyAt, T* buffer, size_t n) noexcept
{
    int s = 0;
    while (numStages - s >= 5 || numStages - s == 3)
    {
        runGroup<3> (sections, s, historyAt, buffer, n);
        s += 3;
    }
    for (; numStages - s >= 2; s += 2)
        runGroup<2> (sections, s, historyAt, buffer, n);
    if (s < numStages)
        runGroup<1> (sections, s, historyAt, buffer, n);
}
} // namespace

void Cascade::runMono (const Biquad* sections, int numStages, BiquadState* states,
                       const float* input, float* output, size_t length) noexcept
{
    double buffer[chunkLength];
    const auto historyAt = [states] (int s) { return MonoHistory { states[s] }; };

    for (size_t done = 0; done < length; done += chunkLength)
    {
        const auto n = std::min (chunkLength, length - done);

        for (size_t i = 0; i < n; ++i)
            buffer[i] = (double) input[done + i];

        runChunk (sections, numStages, historyAt, buffer, n);

        for (size_t i = 0; i < n; ++i)
            output[done + i] = (float) buffer[i];
    }
}

void Cascade::runStereo (const Biquad* sections, int numStages, BiquadState* leftStates, BiquadState* rightStates,
                         const float* leftInput, const float* rightInput, float* leftOutput, float* rightOutput,
                         size_t length) noexcept
{
    Double2 buffer[chunkLength];
    const auto historyAt = [leftStates, rightStates] (int s) { return StereoHistory { leftStates[s], rightStates[s] }; };

    for (size_t done = 0; done < length; done += chunkLength)
    {
        const auto n = std::min (chunkLength, length - done);

        for (size_t i = 0; i < n; ++i)
            buffer[i] = Double2 { (double) leftInput[done + i], (double) rightInput[done + i] };

        runChunk (sections, numStages, historyAt, buffer, n);

        for (size_t i = 0; i < n; ++i)
        {
            leftOutput[done + i] = (float) lane (buffer[i], 0);
            rightOutput[done + i] = (float) lane (buffer[i], 1);
        }
    }
}
} // namespace Filter::Butter
