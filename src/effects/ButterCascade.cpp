/*
 * Runs a chain of biquad sections over float audio in double precision, 64 samples at a time. Each
 * chunk is widened to doubles, passed through every section in turn with that section's history,
 * and narrowed back. The stereo path packs left and right into one two-lane vector, so both
 * channels share each pass through runSection, then unpacks the histories into per-channel states.
 * Histories carry across chunks and calls, so splitting a block differently gives the same output.
 */
#include "effects/ButterCascade.h"

#include <algorithm>

namespace Filter::Butter
{
namespace
{
// Samples per pass: each section runs over this many samples before the next
// one starts, keeping its coefficients and history in registers. 64 stereo
// doubles fit in 1 kB of stack, well inside the L1 cache.
constexpr size_t chunkLength = 64;

#if defined(__GNUC__) || defined(__clang__)
// GCC's vector extension: +, - and * work lane by lane and v[i] reads a lane.
typedef double Double2 __attribute__ ((vector_size (16)));
inline double lane (Double2 v, int i) noexcept { return v[i]; }
#else
// Elsewhere, a plain struct gives the same three lane-wise operators that runSection needs.
struct Double2
{
    double v[2];
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
};
inline double lane (Double2 v, int i) noexcept { return v.v[i]; }
#endif

template <typename T>
inline T broadcast (double v) noexcept { return T { v, v }; }
// Mono runs on plain doubles, so broadcasting is just the value.
template <>
inline double broadcast<double> (double v) noexcept { return v; }

// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, ordered so that only the last
// multiply-subtract waits for the previous output.
template <typename T>
inline void runSection (const Biquad& q, T* buffer, size_t length, T& x1, T& x2, T& y1, T& y2) noexcept
{
    const auto b0 = broadcast<T> (q.b0), b1 = broadcast<T> (q.b1), b2 = broadcast<T> (q.b2);
    const auto a1 = broadcast<T> (q.a1), a2 = broadcast<T> (q.a2);

    for (size_t i = 0; i < length; ++i)
    {
        const auto x = buffer[i];
        const auto y = ((b0 * x + b1 * x1) + (b2 * x2 - a2 * y2)) - a1 * y1;
        // x2 must take the old x1 before x1 is overwritten, and likewise for y2 and y1.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        buffer[i] = y;
    }
}
} // namespace

void Cascade::runMono (const Biquad* sections, int numStages, BiquadState* states,
                       const float* input, float* output, size_t length) noexcept
{
    // A chunk buffer on the stack keeps the audio path free of allocation.
    double buffer[chunkLength];

    for (size_t done = 0; done < length; done += chunkLength)
    {
        // The last chunk is shorter: a length of 150 runs as 64, 64 and 22. A length of 0 runs
        // nothing.
        const auto n = std::min (chunkLength, length - done);

        // A whole chunk is read before any of it is written, so output may be the same array as
        // input.
        for (size_t i = 0; i < n; ++i)
            buffer[i] = (double) input[done + i];

        // Every section finishes the chunk before the next one starts, each carrying its own
        // history.
        for (int s = 0; s < numStages; ++s)
        {
            auto& h = states[s];
            runSection (sections[s], buffer, n, h.x1, h.x2, h.y1, h.y2);
        }

        for (size_t i = 0; i < n; ++i)
            output[done + i] = (float) buffer[i];
    }
}

void Cascade::runStereo (const Biquad* sections, int numStages, BiquadState* leftStates, BiquadState* rightStates,
                         const float* leftInput, const float* rightInput, float* leftOutput, float* rightOutput,
                         size_t length) noexcept
{
    Double2 buffer[chunkLength];

    for (size_t done = 0; done < length; done += chunkLength)
    {
        const auto n = std::min (chunkLength, length - done);

        for (size_t i = 0; i < n; ++i)
            buffer[i] = Double2 { (double) leftInput[done + i], (double) rightInput[done + i] };

        for (int s = 0; s < numStages; ++s)
        {
            auto& l = leftStates[s];
            auto& r = rightStates[s];
            // Gathers both channels' histories into lanes, lane 0 left and lane 1 right.
            Double2 x1 { l.x1, r.x1 }, x2 { l.x2, r.x2 }, y1 { l.y1, r.y1 }, y2 { l.y2, r.y2 };

            runSection (sections[s], buffer, n, x1, x2, y1, y2);

            // Brace initialisation fills BiquadState in its declaration order, so this list must
            // follow that order rather than the names' order.
            l = { lane (x2, 0), lane (y2, 0), lane (x1, 0), lane (y1, 0) };
            r = { lane (x2, 1), lane (y2, 1), lane (x1, 1), lane (y1, 1) };
        }

        for (size_t i = 0; i < n; ++i)
        {
            leftOutput[done + i] = (float) lane (buffer[i], 0);
            rightOutput[done + i] = (float) lane (buffer[i], 1);
        }
    }
}
} // namespace Filter::Butter
