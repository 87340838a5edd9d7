#include "effects/TruePeakDetector.h"

#include "effects/FloatVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using Kernel = TruePeakDetector::Kernel;

// Kaiser window shapes: the long filter is flat within 0.01 dB to 0.47 of the
// rate with its images more than 70 dB down; the short one, working at twice
// the rate on content below a quarter of it, needs far less.
constexpr double longBeta = 8.0;
constexpr double shortBeta = 5.0;
// Outputs computed together by the long filter.
constexpr int lanes = 32;

double sinc (double t)
{
    if (t == 0.0)
        return 1.0;
    const auto x = 3.14159265358979323846 * t;
    return std::sin (x) / x;
}

double kaiser (double t, double halfWidth, double beta)
{
    const auto r = t / halfWidth;
    if (std::abs (r) >= 1.0)
        return 0.0;
    return std::cyl_bessel_i (0.0, beta * std::sqrt (1.0 - r * r)) / std::cyl_bessel_i (0.0, beta);
}

// A half-sample interpolator over `span` points: tap j lies j - (span/2 - 1) - 1/2
// points from the interpolated one; unity gain at DC.
std::vector<double> halfSampleTaps (int span, double beta)
{
    std::vector<double> taps ((size_t) span);
    double sum = 0.0;
    for (int j = 0; j < span; ++j)
    {
        const auto t = (double) (j - (span / 2 - 1)) - 0.5;
        taps[(size_t) j] = sinc (t) * kaiser (t, span / 2.0, beta);
        sum += taps[(size_t) j];
    }
    for (auto& tap : taps)
        tap /= sum;
    return taps;
}

// Where the samples and half-sample points of an output lie in the channel's
// buffers, for output i of a block: x[b + m] is line[sampleBase + i + m] and
// h[b + m] is halves[halfBase + i + m], b being the interval's base sample.
constexpr int sampleBase = (TruePeakDetector::longSpan - 1) - TruePeakDetector::delaySamples;
constexpr int halfBase = TruePeakDetector::shortSpan / 2 - TruePeakDetector::delaySamples + Kernel::pairs;
static_assert (sampleBase >= 2 && halfBase >= 3, "the short filter reaches back into the kept history");

using floatvector::Vector;
using floatvector::width;
using floatvector::load;
using floatvector::store;
using floatvector::magnitude;
using floatvector::larger;

// Each group of outputs as lanes / widthOf<V> vectors, so that independent
// sums hide the multiply-add's latency. Outputs from `from` (a multiple of
// lanes) up to numSamples, in whole groups.
template <typename V>
inline __attribute__ ((always_inline)) void halvesOf (const Kernel& k, const float* line, float* halves, int from,
                                                     int numSamples) noexcept
{
    constexpr int w = floatvector::widthOf<V>;
    constexpr int sums = lanes / w;
    for (int first = from; first < numSamples; first += lanes)
    {
        V sum[sums] {};
        const float* early = line + (TruePeakDetector::longSpan - 1) + first - Kernel::pairs;
        for (int j = 0; j < Kernel::pairs; ++j)
        {
            const auto c = k.half[j];
            const float* before = early - j;
            const float* after = early + 1 + j;
            // Unrolled, so that the sums live in registers.
#pragma GCC unroll 4
            for (int v = 0; v < sums; ++v)
                sum[v] += c * (load<V> (before + v * w) + load<V> (after + v * w));
        }
#pragma GCC unroll 4
        for (int v = 0; v < sums; ++v)
            store (halves + first + v * w, sum[v]);
    }
}

FEROLUNE_VECTOR_CLONES
void computeHalves (const Kernel& k, const float* line, float* halves, int from, int numSamples) noexcept
{
    halvesOf<Vector> (k, line, halves, from, numSamples);
}

FEROLUNE_WIDE_TARGET
void computeHalvesWide (const Kernel& k, const float* line, float* halves, int from, int numSamples) noexcept
{
    halvesOf<floatvector::Wide> (k, line, halves, from, numSamples);
}

inline float thirdQuarter (const Kernel& k, const float* xs, const float* hs) noexcept
{
    float sum = 0.0f;
    for (int m = 0; m < Kernel::shortTaps; ++m)
        sum += k.thirdFromSamples[m] * xs[m] + k.thirdFromHalves[m] * hs[m + 1];
    return sum;
}

// widthOf<V> outputs at a time: each sum is a chain of six multiply-adds, and
// wider chains do more in their latency.
template <typename V>
inline __attribute__ ((always_inline)) void quartersOf (const Kernel& k, const float* line, const float* halves,
                                                       float* firsts, float* thirds, int numSamples) noexcept
{
    constexpr int w = floatvector::widthOf<V>;
    static_assert (lanes % w == 0, "the scratch holds whole vectors");
    for (int first = 0; first < numSamples; first += w)
    {
        // x[b - 2 .. b + 3] and h[b - 3 .. b + 3] of each output.
        const float* xs = line + sampleBase + first - 2;
        const float* hs = halves + halfBase + first - 3;
        V q1 {}, q3 {};
        for (int m = 0; m < Kernel::shortTaps; ++m)
        {
            const auto x = load<V> (xs + m);
            q1 += k.firstFromSamples[m] * x + k.firstFromHalves[m] * load<V> (hs + m);
            q3 += k.thirdFromSamples[m] * x + k.thirdFromHalves[m] * load<V> (hs + m + 1);
        }
        store (firsts + first, q1);
        store (thirds + first, q3);
    }
}

FEROLUNE_VECTOR_CLONES
void computeQuarters (const Kernel& k, const float* line, const float* halves, float* firsts, float* thirds,
                      int numSamples) noexcept
{
    quartersOf<Vector> (k, line, halves, firsts, thirds, numSamples);
}

FEROLUNE_WIDE_TARGET
void computeQuartersWide (const Kernel& k, const float* line, const float* halves, float* firsts, float* thirds,
                          int numSamples) noexcept
{
    quartersOf<floatvector::Wide> (k, line, halves, firsts, thirds, numSamples);
}

// The vertex of the parabola through three equally spaced magnitudes when the
// middle one is the largest, else the middle one: the crest a band-limited
// signal reaches between two interpolated points. Branch-free, so that it runs
// on eight intervals at once (and on one, for a block's last few).
template <typename T>
inline T crest (T before, T middle, T after) noexcept
{
    const T curvature = 2.0f * middle - before - after;
    const T slope = after - before;
    const auto isCrest = (middle >= before) & (middle >= after) & (curvature > 0.0f);
    const T divisor = isCrest ? 8.0f * curvature : T {} + 1.0f;
    const T vertex = middle + slope * slope / divisor;
    return isCrest ? vertex : middle;
}

// The largest of the five points of interval i (its two samples and the three
// points between them) and of the crests fitted through them.
template <typename T, typename Load>
inline T intervalPeak (Load at, const float* line, const float* halves, const float* firsts, const float* thirds, int i) noexcept
{
    const T before = magnitude (at (thirds + i - 1));
    const T a0 = magnitude (at (line + sampleBase + i));
    const T a1 = magnitude (at (firsts + i));
    const T a2 = magnitude (at (halves + halfBase + i));
    const T a3 = magnitude (at (thirds + i));
    const T a4 = magnitude (at (line + sampleBase + i + 1));
    const T points = larger (larger (larger (a0, a1), larger (a2, a3)), a4);
    const T crests = larger (larger (crest (before, a0, a1), crest (a0, a1, a2)),
                             larger (crest (a1, a2, a3), crest (a2, a3, a4)));
    return larger (points, crests);
}

// thirds[-1] is the third quarter point of the interval before the block.
FEROLUNE_VECTOR_CLONES
void raiseToCrests (const float* line, const float* halves, const float* firsts, const float* thirds, float* peaks,
                    int numSamples) noexcept
{
    const auto vector = [] (const float* p) noexcept { return load (p); };
    const auto scalar = [] (const float* p) noexcept { return *p; };
    int i = 0;
    for (; i + width <= numSamples; i += width)
        store (peaks + i, larger (load (peaks + i), intervalPeak<Vector> (vector, line, halves, firsts, thirds, i)));
    for (; i < numSamples; ++i)
        peaks[i] = std::max (peaks[i], intervalPeak<float> (scalar, line, halves, firsts, thirds, i));
}

// The largest magnitude of `numSamples` samples.
FEROLUNE_VECTOR_CLONES
float largestMagnitude (const float* x, int numSamples) noexcept
{
    Vector largestSoFar {};
    int i = 0;
    for (; i + width <= numSamples; i += width)
        largestSoFar = larger (largestSoFar, magnitude (load (x + i)));
    float result = 0.0f;
    for (int lane = 0; lane < width; ++lane)
        result = std::max (result, largestSoFar[lane]);
    for (; i < numSamples; ++i)
        result = std::max (result, std::abs (x[i]));
    return result;
}

int roundUp (int value, int multiple) noexcept { return (value + multiple - 1) / multiple * multiple; }
} // namespace

TruePeakDetector::TruePeakDetector()
{
    const auto half = halfSampleTaps (longSpan, longBeta);
    double halfMagnitude = 0.0;
    for (int j = 0; j < Kernel::pairs; ++j)
    {
        // Pair j: the samples j before the earlier and j after the later neighbour.
        kernel.half[j] = (float) half[(size_t) (Kernel::pairs - 1 - j)];
        halfMagnitude += 2.0 * std::abs (half[(size_t) (Kernel::pairs - 1 - j)]);
    }

    // The short filter on the doubled stream y, where y[2n] = x[n] and
    // y[2n + 1] = h[n]: tap j of the point at b + 1/4 weighs y[2b - 5 + j], of
    // the point at b + 3/4 y[2b - 4 + j].
    const auto quarter = halfSampleTaps (shortSpan, shortBeta);
    double firstMagnitude = 0.0, thirdMagnitude = 0.0;
    for (int m = 0; m < Kernel::shortTaps; ++m)
    {
        kernel.firstFromSamples[m] = (float) quarter[(size_t) (2 * m + 1)];  // x[b - 2 + m]
        kernel.firstFromHalves[m] = (float) quarter[(size_t) (2 * m)];       // h[b - 3 + m]
        kernel.thirdFromSamples[m] = (float) quarter[(size_t) (2 * m)];      // x[b - 2 + m]
        kernel.thirdFromHalves[m] = (float) quarter[(size_t) (2 * m + 1)];   // h[b - 2 + m]
        firstMagnitude += std::abs (quarter[(size_t) (2 * m + 1)]) + std::abs (quarter[(size_t) (2 * m)]) * halfMagnitude;
        thirdMagnitude += std::abs (quarter[(size_t) (2 * m)]) + std::abs (quarter[(size_t) (2 * m + 1)]) * halfMagnitude;
    }
    worstCaseGain = (float) std::max ({ 1.0, halfMagnitude, firstMagnitude, thirdMagnitude }) * 1.0001f;
    const auto wide = floatvector::hasWideVectors();
    halvesFilter = wide ? computeHalvesWide : computeHalves;
    quartersFilter = wide ? computeQuartersWide : computeQuarters;
}

void TruePeakDetector::prepare (int channels, int maxBlock)
{
    numChannels = std::max (0, channels);
    maxBlockSize = std::max (lanes, roundUp (std::max (1, maxBlock), lanes));
    lineLength = history + maxBlockSize;
    halvesLength = halfHistory + maxBlockSize;
    lines.assign ((size_t) numChannels * (size_t) lineLength, 0.0f);
    halves.assign ((size_t) numChannels * (size_t) halvesLength, 0.0f);
    carried.assign ((size_t) numChannels, Carried {});
    firsts.assign ((size_t) maxBlockSize, 0.0f);
    thirds.assign ((size_t) maxBlockSize + 1, 0.0f);
}

void TruePeakDetector::reset() noexcept
{
    std::fill (lines.begin(), lines.end(), 0.0f);
    std::fill (halves.begin(), halves.end(), 0.0f);
    std::fill (carried.begin(), carried.end(), Carried {});
}

void TruePeakDetector::raisePeaks (int channel, const float* input, float* peaks, int numSamples, float threshold) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return;

    float* line = lines.data() + (size_t) channel * (size_t) lineLength;
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const auto length = std::min (maxBlockSize, numSamples - start);
        floatvector::copyFinite (line + history, input + start, length);
        raiseBlock (channel, peaks + start, length, threshold);
        // The last samples become the history of the next block.
        std::memmove (line, line + length, sizeof (float) * (size_t) history);
    }
}

void TruePeakDetector::updateHistoryBound (Carried& state, const float* line, float newest, int numSamples) noexcept
{
    // The next block's history is the last `history` of these samples.
    if (newest >= state.historyBound)
    {
        state.historyBound = newest;
        state.boundAge = numSamples;
    }
    else if ((state.boundAge += numSamples) > history)
    {
        state.historyBound = largestMagnitude (line + numSamples, history);
        state.boundAge = 0;
    }
}

void TruePeakDetector::raiseBlock (int channel, float* peaks, int numSamples, float threshold) noexcept
{
    const float* line = lines.data() + (size_t) channel * (size_t) lineLength;
    float* halvesOfChannel = halves.data() + (size_t) channel * (size_t) halvesLength;
    auto& state = carried[(size_t) channel];
    auto& quarterBefore = state.lastQuarter;

    // The largest magnitude the filters see: the new samples' and the history's bound.
    const auto newest = largestMagnitude (line + history, numSamples);
    const auto largest = std::max (newest, state.historyBound);
    updateHistoryBound (state, line, newest, numSamples);

    if (largest == 0.0f)
    {
        // Digital silence: so are the points between its samples.
        std::fill (halvesOfChannel + halfHistory, halvesOfChannel + halfHistory + numSamples, 0.0f);
        quarterBefore = 0.0f;
    }
    else if (largest * worstCaseGain * fitHeadroom < threshold)
    {
        // No point between these samples can reach the threshold: only what
        // the next block's first intervals need is computed.
        const auto lastGroup = std::max (0, numSamples - halfHistory) / lanes * lanes;
        halvesFilter (kernel, line, halvesOfChannel + halfHistory, lastGroup, numSamples);
        const auto last = numSamples - 1;
        quarterBefore = thirdQuarter (kernel, line + sampleBase + last - 2, halvesOfChannel + halfBase + last - 3);
    }
    else
    {
        halvesFilter (kernel, line, halvesOfChannel + halfHistory, 0, numSamples);
        thirds[0] = quarterBefore;
        quartersFilter (kernel, line, halvesOfChannel, firsts.data(), thirds.data() + 1, numSamples);
        raiseToCrests (line, halvesOfChannel, firsts.data(), thirds.data() + 1, peaks, numSamples);
        quarterBefore = thirds[(size_t) numSamples];
    }

    std::memmove (halvesOfChannel, halvesOfChannel + numSamples, sizeof (float) * (size_t) halfHistory);
}
