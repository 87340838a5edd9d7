// The section loop, compiled once per instruction set (ButterCascadeBaseline.cpp,
// ButterCascadeAvx2.cpp). Every build computes each section's output with the
// same operations in the same order, so all of them give the same bits.
#include "effects/butterworth/ButterCascade.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#if FEROLUNE_CASCADE_PAIRS
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Filter::Butter::FEROLUNE_CASCADE_NAMESPACE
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
#if FEROLUNE_CASCADE_PAIRS
typedef double Double4 __attribute__ ((vector_size (32)));
inline double lane (Double4 v, int i) noexcept { return v[i]; }
#endif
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

// Each step of a wavefront must be inlined for its sections to stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define FEROLUNE_ALWAYS_INLINE __attribute__ ((always_inline))
#else
#define FEROLUNE_ALWAYS_INLINE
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

// A history value as it is kept between passes: within +-historyLimit, NaN as 0.
inline double cleanHistory (double v) noexcept
{
    const auto clamped = std::min (std::max (v, -historyLimit), historyLimit);
    return std::isnan (v) ? 0.0 : clamped;
}

// The same for every lane at once. (max returns its second operand when the
// first is NaN; the NaN mask then makes it 0.)
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
inline Double2 cleanHistory (Double2 v) noexcept
{
    const auto clamped = _mm_min_pd (_mm_max_pd (v, _mm_set1_pd (-historyLimit)), _mm_set1_pd (historyLimit));
    return _mm_andnot_pd (_mm_cmpunord_pd (v, v), clamped);
}
#else
inline Double2 cleanHistory (Double2 v) noexcept
{
    return Double2 { { cleanHistory (lane (v, 0)), cleanHistory (lane (v, 1)) } };
}
#endif

#if FEROLUNE_CASCADE_PAIRS
inline Double4 cleanHistory (Double4 v) noexcept
{
    const auto clamped = _mm256_min_pd (_mm256_max_pd (v, _mm256_set1_pd (-historyLimit)), _mm256_set1_pd (historyLimit));
    return _mm256_andnot_pd (_mm256_cmp_pd (v, v, _CMP_UNORD_Q), clamped);
}
#endif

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

    void store (const Section<double>& r) const noexcept
    {
        h = { cleanHistory (r.x2), cleanHistory (r.y2), cleanHistory (r.x1), cleanHistory (r.y1) };
    }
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
        storeLanes (s, { &l, &r });
    }

    // Lane i of the section's histories, cleaned, into *states[i].
    template <typename T, size_t N>
    static void storeLanes (const Section<T>& s, BiquadState* const (&states)[N]) noexcept
    {
        const auto x2 = cleanHistory (s.x2), y2 = cleanHistory (s.y2);
        const auto x1 = cleanHistory (s.x1), y1 = cleanHistory (s.y1);
        for (int i = 0; i < (int) N; ++i)
            *states[i] = { lane (x2, i), lane (y2, i), lane (x1, i), lane (y1, i) };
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

    const auto step = [&] (size_t index, bool guarded) FEROLUNE_ALWAYS_INLINE {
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

#if FEROLUNE_CASCADE_PAIRS
// Stereo with four doubles per register: a group of 2P sections runs as P
// pairs, pair p holding section p in its low half and section P + p in its
// high half, each half on both channels. Sections 0 .. P - 1 form one
// wavefront in the low halves (section p handles sample step - p), sections
// P .. 2P - 1 a second one in the high halves, running `lag` samples further
// behind, fed by section P - 1's outputs through the buffer. So pair p's input
// is pair p - 1's output of the step before, whole, and only pair 0 mixes
// halves. The lag keeps the loop-carried chain (pair 0 -> ... -> pair P - 1
// -> pair 0 through memory) below one step's work.
inline Double4 halves (Double2 low, Double2 high) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1);
}
inline Double2 lowHalf (Double4 v) noexcept { return _mm256_castpd256_pd128 (v); }
inline Double2 highHalf (Double4 v) noexcept { return _mm256_extractf128_pd (v, 1); }

inline Double4 pairOf (double low, double high) noexcept { return Double4 { low, low, high, high }; }

inline void loadPair (Section<Double4>& r, const Biquad& low, const Biquad& high,
                      const StereoHistory& lowHistory, const StereoHistory& highHistory) noexcept
{
    r.b0 = pairOf (low.b0, high.b0);
    r.b1 = pairOf (low.b1, high.b1);
    r.b2 = pairOf (low.b2, high.b2);
    r.a1 = pairOf (low.a1, high.a1);
    r.a2 = pairOf (low.a2, high.a2);

    const auto& ll = lowHistory.l;
    const auto& lr = lowHistory.r;
    const auto& hl = highHistory.l;
    const auto& hr = highHistory.r;
    r.x1 = Double4 { ll.x1, lr.x1, hl.x1, hr.x1 };
    r.x2 = Double4 { ll.x2, lr.x2, hl.x2, hr.x2 };
    r.y1 = Double4 { ll.y1, lr.y1, hl.y1, hr.y1 };
    r.y2 = Double4 { ll.y2, lr.y2, hl.y2, hr.y2 };
}

inline void storePair (const Section<Double4>& r, const StereoHistory& lowHistory, const StereoHistory& highHistory) noexcept
{
    StereoHistory::storeLanes (r, { &lowHistory.l, &lowHistory.r, &highHistory.l, &highHistory.r });
}

// One group of 2P sections run as P pairs over n samples (n at least the
// ramp, 2P - 1 + Lag). Step `index` of the wavefront has section p handle
// sample index - p and section P + p sample index - P - Lag - p. In the ramps
// at both ends some lanes have no sample: which ones is known at compile time
// (the ramp steps are unrolled), so their histories are kept with a blend by
// constant, or the pair skips the step when neither half has a sample.
template <int P, int Lag>
struct PairWavefront
{
    static constexpr int ramp = 2 * P - 1 + Lag;

    Section<Double4>* r;
    Double2* buffer; // buffer[j]: input sample j, then section P - 1's output for it, then the group's output
    size_t n;
    Double4 y[P] {}; // pair p's latest output

    // Step `index` for pair p; in the ramps, Head (step J) or tail (step n + J).
    template <int Kind, int J, int p>
    FEROLUNE_ALWAYS_INLINE void tickPair (size_t index) noexcept
    {
        constexpr bool steady = Kind == steadyStep;
        constexpr bool head = Kind == headStep;
        constexpr bool low = steady || (head ? J >= p : J < p);
        constexpr bool high = steady || (head ? J >= P + Lag + p : J < P + Lag + p);

        if constexpr (low || high)
        {
            Double4 in;
            if constexpr (p > 0)
                in = y[p - 1];
            else
            {
                const Double2 zero {};
                in = halves (low ? buffer[index] : zero, high ? buffer[index - (size_t) (P + Lag)] : zero);
            }

            if constexpr (low && high)
                y[p] = r[p].tick (in);
            else
            {
                constexpr int lanes = (low ? 0x3 : 0) | (high ? 0xC : 0);
                const auto keep = r[p];
                y[p] = r[p].tick (in);
                r[p].x1 = _mm256_blend_pd (keep.x1, r[p].x1, lanes);
                r[p].x2 = _mm256_blend_pd (keep.x2, r[p].x2, lanes);
                r[p].y1 = _mm256_blend_pd (keep.y1, r[p].y1, lanes);
                r[p].y2 = _mm256_blend_pd (keep.y2, r[p].y2, lanes);
            }
        }
    }

    template <int Kind, int J, size_t... K>
    FEROLUNE_ALWAYS_INLINE void step (size_t index, std::index_sequence<K...>) noexcept
    {
        // Highest pair first: each reads its predecessor's output of the step before.
        (tickPair<Kind, J, P - 1 - (int) K> (index), ...);

        constexpr bool steady = Kind == steadyStep;
        constexpr bool head = Kind == headStep;
        if constexpr (steady || (head ? J >= P - 1 : J < P - 1))
            buffer[index - (size_t) (P - 1)] = lowHalf (y[P - 1]); // section P - 1's output
        if constexpr (! head)
            buffer[index - (size_t) ramp] = highHalf (y[P - 1]); // the group's output
    }

    template <int Kind, size_t... J>
    FEROLUNE_ALWAYS_INLINE void rampSteps (size_t first, std::index_sequence<J...>) noexcept
    {
        (step<Kind, (int) J> (first + J, std::make_index_sequence<P> {}), ...);
    }

    void run() noexcept
    {
        rampSteps<headStep> (0, std::make_index_sequence<ramp> {});
        for (size_t index = ramp; index < n; ++index)
            step<steadyStep, 0> (index, std::make_index_sequence<P> {});
        rampSteps<tailStep> (n, std::make_index_sequence<ramp> {});
    }

    enum : int
    {
        headStep,
        steadyStep,
        tailStep
    };
};

template <int P, int Lag, typename HistoryAt>
inline void runPairs (const Biquad* sections, int first, HistoryAt historyAt, Double2* buffer, size_t n) noexcept
{
    Section<Double4> r[P];
    FEROLUNE_UNROLL
    for (int p = 0; p < P; ++p)
        loadPair (r[p], sections[first + p], sections[first + P + p], historyAt (first + p), historyAt (first + P + p));

    PairWavefront<P, Lag> { r, buffer, n }.run();

    FEROLUNE_UNROLL
    for (int p = 0; p < P; ++p)
        storePair (r[p], historyAt (first + p), historyAt (first + P + p));
}

// Below this many samples the ramps of the pair wavefront outweigh its gain.
constexpr size_t shortestPairRun = 24;
constexpr int pairLag = 4;
static_assert (shortestPairRun >= (size_t) PairWavefront<2, pairLag>::ramp, "a pair run must cover both ramps");

template <typename HistoryAt>
inline void runStereoChunk (const Biquad* sections, int numStages, HistoryAt historyAt, Double2* buffer, size_t n) noexcept
{
    int s = 0;
    if (n >= shortestPairRun)
    {
        for (; numStages - s >= 4; s += 4)
            runPairs<2, pairLag> (sections, s, historyAt, buffer, n);
    }
    runChunk (sections + s, numStages - s, [historyAt, s] (int k) { return historyAt (s + k); }, buffer, n);
}
#else
template <typename HistoryAt>
inline void runStereoChunk (const Biquad* sections, int numStages, HistoryAt historyAt, Double2* buffer, size_t n) noexcept
{
    runChunk (sections, numStages, historyAt, buffer, n);
}
#endif
void runMono (const Biquad* sections, int numStages, BiquadState* states,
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

void runStereo (const Biquad* sections, int numStages, BiquadState* leftStates, BiquadState* rightStates,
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

        runStereoChunk (sections, numStages, historyAt, buffer, n);

        for (size_t i = 0; i < n; ++i)
        {
            leftOutput[done + i] = (float) lane (buffer[i], 0);
            rightOutput[done + i] = (float) lane (buffer[i], 1);
        }
    }
}
} // namespace

const CascadeKernels kernels { runMono, runStereo };
} // namespace Filter::Butter::FEROLUNE_CASCADE_NAMESPACE
