#pragma once

#include <vector>

// Estimates the true (inter-sample) peak of each channel, as the waveform a
// converter reconstructs: the signal is interpolated at three points between
// its samples in two stages (a long half-sample filter doubles the rate, a
// short one doubles it again), flat to 0.47 of the rate and long enough to
// follow the ringing of content near the band edge, and a parabola through
// the largest point and its neighbours finds the crest between the points.
// For every sample pushed it reports the largest magnitude on the interval
// between the two samples that lie `delaySamples` and `delaySamples` - 1 back.
// Against a 16-times reconstruction with a long filter it reads within about
// 0.07 dB (tones to 0.47 of the rate at any phase, and starting abruptly from
// silence; dense noise).
//
// Far under the threshold nothing is interpolated: a block whose largest
// sample, times the largest gain the interpolator and the fit can give, stays
// under it cannot reach it anywhere between its samples.
class TruePeakDetector
{
public:
    // Samples the long filter spans (it weighs pairs around each half-sample point).
    static constexpr int longSpan = 160;
    // Points of the doubled-rate stream the short filter spans.
    static constexpr int shortSpan = 12;
    // The interpolated interval starts this many samples before the newest
    // sample: the long filter's reach plus the short one's.
    static constexpr int delaySamples = longSpan / 2 + shortSpan / 4;
    // An estimate depends on this many samples before the one that completes it.
    static constexpr int reachBack = longSpan - 1 + shortSpan / 2;
    // The most a parabola's vertex can lie above the largest of its three points.
    static constexpr float fitHeadroom = 1.125f;

    TruePeakDetector();

    // Sizes the history for `channels` and the scratch for blocks of up to
    // `maxBlock` samples (longer blocks are taken in parts); allocates.
    void prepare (int channels, int maxBlock);
    // Clears the history; never allocates.
    void reset() noexcept;

    // audio thread: pushes `numSamples` samples of one channel (non-finite
    // ones count as 0) and raises peaks[i] to the largest magnitude found on
    // the interval that sample i completes. Estimates under `threshold` may be
    // reported lower than they are (as anything under the threshold).
    void raisePeaks (int channel, const float* input, float* peaks, int numSamples, float threshold) noexcept;

    // Filter coefficients, shared by the vector routines.
    struct Kernel
    {
        static constexpr int pairs = longSpan / 2;
        static constexpr int shortTaps = shortSpan / 2;
        // Half-sample point between x[k] and x[k + 1]: sum of half[j] (x[k - j] + x[k + 1 + j]).
        float half[pairs];
        // Quarter-sample points from the samples x[b - 2 .. b + 3] and the
        // half-sample points h[b - 3 .. b + 3] around them.
        float firstFromSamples[shortTaps], firstFromHalves[shortTaps];  // b + 1/4: h[b - 3 .. b + 2]
        float thirdFromSamples[shortTaps], thirdFromHalves[shortTaps];  // b + 3/4: h[b - 2 .. b + 3]
    };

private:
    // Outputs computed together, so the inner loops run across them in vector registers.
    static constexpr int lanes = 32;
    // Samples kept before a block: what the long filter reaches back.
    static constexpr int history = longSpan - 1;
    // Half-sample points kept before a block: what the short filter reaches back.
    static constexpr int halfHistory = shortSpan / 2;

    void raiseBlock (int channel, float* peaks, int numSamples, float threshold) noexcept;

    Kernel kernel;
    float worstCaseGain = 1.0f;
    // The filters, in sixteen-float vectors where the processor has AVX-512,
    // else in eight-float ones; chosen once.
    void (*halvesFilter) (const Kernel&, const float* line, float* halves, int from, int numSamples) noexcept = nullptr;
    void (*quartersFilter) (const Kernel&, const float* line, const float* halves, float* firsts, float* thirds,
                            int numSamples) noexcept = nullptr;

    // Per channel: the last `history` samples, then room for a block ...
    std::vector<float> lines;
    // ... the last `halfHistory` half-sample points, then room for a block's ...
    std::vector<float> halves;
    // ... and what else a channel carries from block to block.
    struct Carried
    {
        // The last interval's third quarter point, the neighbour a fit at the
        // next interval's first point needs.
        float lastQuarter = 0.0f;
        // At least the largest magnitude in the kept history, and the samples
        // since it was taken (once more than the history, the sample it came
        // from may have left, and the history is measured again).
        float historyBound = 0.0f;
        int boundAge = 0;
    };
    std::vector<Carried> carried;
    // After a block whose new samples' largest magnitude is `newest`.
    void updateHistoryBound (Carried& state, const float* line, float newest, int numSamples) noexcept;
    // Scratch: a block's first quarter points; its third ones, after the one
    // before them (each rounded up to whole lanes).
    std::vector<float> firsts, thirds;
    int lineLength = 0, halvesLength = 0, maxBlockSize = 0, numChannels = 0;
};
