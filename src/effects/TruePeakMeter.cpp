#include "effects/TruePeakMeter.h"

#include "effects/FloatVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A Kaiser window of this shape keeps the images 60 dB down and the passband
// flat to 0.4 of the rate with 24 taps per phase.
constexpr double beta = 6.0;
constexpr int taps = TruePeakMeter::tapsPerPhase;

double sinc (double t)
{
    if (t == 0.0)
        return 1.0;
    const auto x = 3.14159265358979323846 * t;
    return std::sin (x) / x;
}

double kaiser (double t, double halfWidth)
{
    const auto r = t / halfWidth;
    if (std::abs (r) >= 1.0)
        return 0.0;
    return std::cyl_bessel_i (0.0, beta * std::sqrt (1.0 - r * r)) / std::cyl_bessel_i (0.0, beta);
}

using floatvector::Vector;
using floatvector::width;
using floatvector::load;
using floatvector::magnitude;
using floatvector::larger;

// The largest magnitude of the three interpolated phases for the outputs
// 0 .. numSamples - 1, output i from line[i .. i + taps - 1].
FEROLUNE_VECTOR_CLONES
float interpolatedPeak (const float (*kernel)[taps], const float* line, int numSamples) noexcept
{
    Vector largest {};
    int i = 0;
    for (; i + width <= numSamples; i += width)
    {
        Vector a {}, b {}, c {};
        for (int j = 0; j < taps; ++j)
        {
            const auto x = load (line + i + j);
            a += kernel[1][j] * x;
            b += kernel[2][j] * x;
            c += kernel[3][j] * x;
        }
        largest = larger (largest, larger (magnitude (a), larger (magnitude (b), magnitude (c))));
    }
    float result = 0.0f;
    for (int lane = 0; lane < width; ++lane)
        result = std::max (result, largest[lane]);
    for (; i < numSamples; ++i)
        for (int k = 1; k < TruePeakMeter::phases; ++k)
        {
            float y = 0.0f;
            for (int j = 0; j < taps; ++j)
                y += kernel[k][j] * line[i + j];
            result = std::max (result, std::abs (y));
        }
    return result;
}

float largestMagnitude (const float* x, int numSamples) noexcept
{
    float result = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        result = std::max (result, std::abs (x[i]));
    return result;
}
} // namespace

TruePeakMeter::TruePeakMeter()
{
    kernel[0][taps / 2 - 1] = 1.0f;
    double largestSum = 1.0;
    for (int k = 1; k < phases; ++k)
    {
        double values[taps], sum = 0.0, magnitudeSum = 0.0;
        for (int j = 0; j < taps; ++j)
        {
            // From the point m + k/4 to the sample m - (taps/2 - 1) + j.
            const auto t = (double) k / phases - (double) (j - (taps / 2 - 1));
            values[j] = sinc (t) * kaiser (t, taps / 2.0);
            sum += values[j];
        }
        for (int j = 0; j < taps; ++j)
        {
            kernel[k][j] = (float) (values[j] / sum); // unity gain at DC
            magnitudeSum += std::abs (values[j] / sum);
        }
        largestSum = std::max (largestSum, magnitudeSum);
    }
    worstCaseGain = (float) largestSum * 1.0001f;
}

void TruePeakMeter::prepare (int channels, int maxBlock)
{
    numChannels = std::max (0, channels);
    maxPart = std::max (width, maxBlock);
    lineLength = history + maxPart;
    lines.assign ((size_t) numChannels * (size_t) lineLength, 0.0f);
    pointsBeforeClear.assign ((size_t) numChannels, 0);
    reset();
}

void TruePeakMeter::reset() noexcept
{
    std::fill (lines.begin(), lines.end(), 0.0f);
    std::fill (pointsBeforeClear.begin(), pointsBeforeClear.end(), 0);
    peak = 0.0f;
}

void TruePeakMeter::clearPeak() noexcept
{
    // The interval a new sample completes starts tapsPerPhase / 2 samples
    // before it: that many still lie before the clear.
    std::fill (pointsBeforeClear.begin(), pointsBeforeClear.end(), tapsPerPhase / 2);
    peak = 0.0f;
}

void TruePeakMeter::process (int channel, const float* input, int numSamples) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return;
    float* line = lines.data() + (size_t) channel * (size_t) lineLength;
    for (int start = 0; start < numSamples; start += maxPart)
    {
        const auto length = std::min (maxPart, numSamples - start);
        floatvector::copyFinite (line + history, input + start, length);
        processPart (line, pointsBeforeClear[(size_t) channel], length);
        // The last samples become the history of the next part.
        std::memmove (line, line + length, sizeof (float) * (size_t) history);
    }
}

void TruePeakMeter::processPart (float* line, int& skipped, int numSamples) noexcept
{
    peak = std::max (peak, largestMagnitude (line + history, numSamples));
    const auto first = std::min (skipped, numSamples);
    skipped -= first;
    // Every point interpolated here is a weighted sum of these samples.
    const auto largest = largestMagnitude (line + first, history + numSamples - first);
    if (largest * worstCaseGain <= peak)
        return;
    peak = std::max (peak, interpolatedPeak (kernel, line + first, numSamples - first));
}
