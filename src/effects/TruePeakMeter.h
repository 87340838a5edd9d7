#pragma once

#include <vector>

// The highest true peak of a signal since the last reset, as a BS.1770-4
// meter reads it: four points per sample interval (the sample and three
// between), the three interpolated by a polyphase FIR, a Kaiser-windowed
// sinc over 24 samples per phase. Against a 16-times reconstruction it reads
// within 0.02 dB of the nearest of its four points to a tone's crest up to
// 0.4 of the rate; like every 4x meter it misses the crest by the distance
// to that point: up to 0.06 dB to 0.125 of the rate, 0.45 dB at 0.4.
//
// Once the peak is held, a block whose samples (and the history the filter
// still sees) cannot reach it anywhere between them is not interpolated.
//
// Threads: prepare while no audio runs (allocates); the rest on the audio
// thread, without allocation.
class TruePeakMeter
{
public:
    static constexpr int phases = 4;
    static constexpr int tapsPerPhase = 24;

    TruePeakMeter();

    // Sizes the history for `channels` and the work for `maxBlock` samples at
    // a time (longer blocks are taken in parts).
    void prepare (int channels, int maxBlock);
    // Clears the history and the held peak.
    void reset() noexcept;
    // Clears the held peak only, from the next sample on: the points between
    // the samples after it are interpolated from the signal before it too,
    // not from a step out of silence.
    void clearPeak() noexcept;

    // Pushes `numSamples` samples of one channel (non-finite ones count as 0).
    void process (int channel, const float* input, int numSamples) noexcept;

    // The highest magnitude since the reset (linear; 0 before any).
    float getPeak() const noexcept { return peak; }

private:
    static constexpr int history = tapsPerPhase - 1;

    void processPart (float* line, int& pointsBeforeClear, int numSamples) noexcept;

    // Phase k (1..3; phase 0 is the sample itself): tap j weighs sample
    // m - (tapsPerPhase / 2 - 1) + j for the point m + k / 4.
    float kernel[phases][tapsPerPhase] {};
    float worstCaseGain = 1.0f;
    std::vector<float> lines;
    // Per channel: intervals still to come that start before the last clear.
    std::vector<int> pointsBeforeClear;
    int lineLength = 0, maxPart = 0, numChannels = 0;
    float peak = 0.0f;
};
