#include "processor/LoudnessStages.h"

#include "processor/LoudnessSettings.h"

#include <cmath>

namespace
{
// The mode a stage moves to when its switch reads `on`.
template <typename Mode>
Mode follow (Mode mode, bool on) noexcept
{
    if (on)
        return Mode::on;
    return mode == Mode::off ? Mode::off : Mode::leaving;
}
} // namespace

void LoudnessStages::prepare (double sampleRate, int maxBlockSize, int channels)
{
    // Hosts prepare again when playback starts or the block size changes:
    // a gain in use carries over (starting from 0 dB would jump by it), the
    // measurements start afresh. A stage on its way off is off.
    const auto matchDb = matchMode == Mode::on ? (double) matchGain.getGainDb() : 0.0;
    const auto rideDb = rideMode == Mode::on ? (double) rider.getGainDb() : 0.0;
    matchGain.prepare (sampleRate, maxBlockSize, channels);
    rider.prepare (sampleRate, maxBlockSize, channels);
    matchGain.reset (matchDb);
    rider.reset (rideDb);
    if (matchMode == Mode::leaving)
        matchMode = Mode::off;
    if (rideMode == Mode::leaving)
        rideMode = Mode::off;
}

bool LoudnessStages::setMatch (bool on) noexcept
{
    return matchOn.exchange (on) != on;
}

std::optional<float> LoudnessStages::getRideTarget() const noexcept
{
    const auto target = rideTarget.load();
    if (std::isnan (target))
        return std::nullopt;
    return target;
}

bool LoudnessStages::setRideTarget (std::optional<float> lufs) noexcept
{
    const auto target = LoudnessSettings::normaliseRide (lufs);
    const auto before = getRideTarget();
    if (target.has_value())
    {
        rideSwitchBack = *target;
        rider.setTargetLufs (*target);
    }
    rideTarget = target.value_or (std::numeric_limits<float>::quiet_NaN());
    return before != target;
}

void LoudnessStages::enterChain (FXContext& context, float inputGainDb) noexcept
{
    auto& block = context.getOutputBlock();
    rideMode = follow (rideMode, getRideTarget().has_value());
    if (rideMode == Mode::on)
        rider.process (block);
    else if (rideMode == Mode::leaving && rider.leave (block))
        rideMode = Mode::off;

    // The match's mode changes here only, so measuring and matching stay in step.
    matchMode = follow (matchMode, matchOn.load());
    if (matchMode == Mode::on)
        matchGain.measureInput (block, inputGainDb);
}

void LoudnessStages::leaveChain (FXContext& context, float outputGainDb) noexcept
{
    if (matchMode == Mode::on)
        matchGain.apply (context.getOutputBlock(), outputGainDb);
    else if (matchMode == Mode::leaving && matchGain.leave (context.getOutputBlock()))
        matchMode = Mode::off;
}
