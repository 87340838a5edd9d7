#pragma once

#include <vector>

// Estimates the true (inter-sample) peak of each channel by interpolating the
// signal four times between its samples with a polyphase windowed-sinc FIR,
// the way a true-peak meter measures it. For every sample pushed it reports the
// largest magnitude on the interval between two samples that lie `delaySamples`
// back: the sample itself and the three points after it.
class TruePeakDetector
{
public:
    static constexpr int oversampling = 4;
    // Taps of each phase; the kernel reaches 24 samples to either side.
    static constexpr int tapsPerPhase = 48;
    // The interpolated interval starts this many samples before the newest sample.
    static constexpr int delaySamples = tapsPerPhase / 2;

    TruePeakDetector();

    // Sizes the history for `channels`; allocates.
    void prepare (int channels);
    // Clears the history; never allocates.
    void reset() noexcept;

    int getNumChannels() const noexcept { return numChannels; }

    // audio thread: pushes `numSamples` samples of one channel (non-finite ones
    // count as 0) and raises peaks[i] to the largest magnitude found on the
    // interval that sample i completes.
    void raisePeaks (int channel, const float* input, float* peaks, int numSamples) noexcept;
    // audio thread: pushes samples into the history without estimating peaks.
    void remember (int channel, const float* input, int numSamples) noexcept;

private:
    // Phases 1-3 of the interpolator (phase 0 is the sample itself), each
    // ordered oldest sample first so that it multiplies the history directly.
    float coefficients[oversampling - 1][tapsPerPhase];
    // Per channel: the last tapsPerPhase samples written twice, so that the
    // newest tapsPerPhase always lie contiguous from `positions[channel]`.
    std::vector<float> history;
    std::vector<int> positions;
    int numChannels = 0;
};
