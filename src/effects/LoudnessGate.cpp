/*
 * Gates each 100 ms block first on an absolute level, then against the running mean square. The
 * running level averages the blocks that pass and sinks while blocks are held.
 */
#include "effects/LoudnessGate.h"

#include "effects/LoudnessBlocks.h"

#include <cmath>

namespace
{
const double absoluteMeanSquare = LoudnessBlocks::meanSquareOf (LoudnessGate::absoluteLufs);
const double relativeRatio = std::pow (10.0, -LoudnessGate::relativeLu / 10.0);
// 1 - exp(-0.02), about 0.0198 per block.
const double averaging = 1.0 - std::exp (-LoudnessBlocks::blockSeconds / LoudnessGate::runningSeconds);
// 0.025 LU per held block.
const double sinkRatio = std::pow (10.0, -LoudnessGate::sinkLuPerSecond * LoudnessBlocks::blockSeconds / 10.0);
} // namespace

void LoudnessGate::reset() noexcept
{
    running = 0.0;
}

bool LoudnessGate::admit (double blockMeanSquare) noexcept
{
    if (! (blockMeanSquare >= absoluteMeanSquare) || ! std::isfinite (blockMeanSquare))
        return false;
    if (blockMeanSquare < running * relativeRatio)
    {
        running *= sinkRatio;
        return false;
    }
    // The first counted block sets the level outright.
    running = running > 0.0 ? running + averaging * (blockMeanSquare - running) : blockMeanSquare;
    return true;
}
