#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The output ceiling's switch without a click: the plug-in's output goes over
// a short linear crossfade between the undelayed signal (ceiling off) and the
// limiter's delayed, limited signal (ceiling on), so it neither steps nor
// leaves a gap. Equal gains, not equal power: the mix of two copies of one
// signal never rises above the louder copy, so a fade never overshoots.
//
// While fading in, the undelayed side is turned down with the limiter's gain,
// so the fade stays under the ceiling once the limiter has caught the level;
// while fading out, the undelayed side returns to full level as its weight
// grows. The limiter's gain on each sample is its output over its delayed
// input, so this keeps a copy of what the limiter's look-ahead holds: every
// block's input, delayed by the look-ahead.
//
// audio thread, but prepare (preparing thread, no block running).
class CeilingCrossfade final
{
public:
    // Allocates. `delaySamples`: the limiter's look-ahead; `fadeSamples`: the fade's length.
    void prepare (int channels, int maxBlockSize, int delaySamples, int fadeSamples);

    // Forgets the copied look-ahead, as the limiter's reset clears its own.
    void clearHistory() noexcept;
    // Settles on one side at once: all limited (true) or all undelayed.
    void jumpTo (bool limited) noexcept;
    // Fades towards one side from wherever the fade stands (a fade under way
    // turns back). `gainFromUnity`: the limiter's gain starts again from 1
    // (it only listened so far), so the undelayed side may follow it at once.
    void fadeTo (bool limited, bool gainFromUnity) noexcept;

    // The side the output is on or fading towards.
    bool isTowardsLimited() const noexcept { return towardsLimited; }
    // Settled on the undelayed side: the limiter's output is not heard.
    bool isUndelayed() const noexcept { return ! towardsLimited && position == 0; }

    // Before the limiter runs: keeps the block's undelayed samples (a NaN or
    // an infinity as 0, as the limiter keeps it). At most the prepared size.
    void capture (const juce::dsp::AudioBlock<const float>& block) noexcept;
    // After the limiter ran on the captured block, in place: during a fade,
    // mixes the kept undelayed samples into its output; settled, leaves the
    // block as it is. Then moves the kept samples into the look-ahead copy.
    void mix (const juce::dsp::AudioBlock<float>& block) noexcept;

    int getCapacity() const noexcept { return capacity; }

private:
    // The limiter's input `delay` samples before sample i of the captured block.
    float delayedInput (int channel, int i) const noexcept;
    // The limiter's gain on sample i: its output over its delayed input, on
    // the channel where that is largest (one gain serves all channels).
    float limiterGain (const juce::dsp::AudioBlock<float>& limited, int channels, int i) noexcept;
    void remember (int channels, int numSamples) noexcept;

    // Captured undelayed samples, one row of `capacity` per channel.
    std::vector<float> undelayed;
    // The last `delay` samples the limiter was given, one ring per channel; `historyStart` is the oldest.
    std::vector<float> history;
    int historyStart = 0;
    int numChannels = 0;
    int capacity = 0;
    int delay = 0;
    int capturedChannels = 0;
    int capturedSamples = 0;

    // Samples into the fade: 0 all undelayed, fadeLength all limited.
    int position = 0;
    int fadeLength = 1;
    bool towardsLimited = false;
    // How much of the limiter's gain the undelayed side takes (0 none, 1 all).
    float undelayedLimiting = 0.0f;
    // Per-sample rise of undelayedLimiting when a fade turns back towards limited.
    float limitingStep = 1.0f;
    float lastGain = 1.0f;
};
