/*
 * Computes gated integrated loudness from a fixed histogram. addBlock adds each block that passes
 * the absolute gate to its bin and to the running totals. update then derives the relative
 * threshold from those totals and averages the bins at or above it.
 */
#include "effects/IntegratedLoudness.h"

#include "effects/LoudnessBlocks.h"

#include <algorithm>
#include <cmath>

namespace
{
const double absoluteGate = LoudnessBlocks::meanSquareOf (IntegratedLoudness::absoluteGateLufs);
// -10 LU as a power ratio, 0.1.
const double relativeRatio = std::pow (10.0, -IntegratedLoudness::relativeGateLu / 10.0);

int binOf (double meanSquare) noexcept
{
    const auto lufs = LoudnessBlocks::lufsOf (meanSquare);
    // -22.95 LUFS gives floor(47.05 / 0.1) = bin 470; loudness out of range is clamped to bin 0 or
    // 999.
    const auto index = (int) std::floor ((lufs - IntegratedLoudness::absoluteGateLufs) / IntegratedLoudness::binLu);
    return std::clamp (index, 0, IntegratedLoudness::numBins - 1);
}
} // namespace

void IntegratedLoudness::reset() noexcept
{
    bins.fill (Bin {});
    gatedCount = 0;
    gatedSum = 0.0;
    integrated = LoudnessBlocks::silenceLufs;
}

void IntegratedLoudness::addBlock (double meanSquare) noexcept
{
    // The negated comparison also turns away NaN.
    if (! std::isfinite (meanSquare) || ! (meanSquare >= absoluteGate))
        return;
    auto& bin = bins[(size_t) binOf (meanSquare)];
    ++bin.count;
    bin.sum += meanSquare;
    ++gatedCount;
    gatedSum += meanSquare;
    update();
}

void IntegratedLoudness::update() noexcept
{
    // The relative gate from every block over the absolute one, then the
    // blocks from the gate's bin up (1000 bins: a few microseconds per 100 ms).
    const auto threshold = gatedSum / (double) gatedCount * relativeRatio;
    long long count = 0;
    double sum = 0.0;
    for (auto index = binOf (threshold); index < numBins; ++index)
    {
        const auto& bin = bins[(size_t) index];
        // Only the threshold's own bin can fail this test, and it is judged whole by its mean.
        if (bin.count > 0 && bin.sum >= threshold * (double) bin.count)
        {
            count += bin.count;
            sum += bin.sum;
        }
    }
    integrated = count > 0 ? LoudnessBlocks::lufsOf (sum / (double) count) : LoudnessBlocks::silenceLufs;
}
