#pragma once

// The frequency weighting of loudness measurement (K-weighting): a high shelf
// of about +4 dB above 1.7 kHz, which models the head's acoustic effect, then
// a second-order high-pass near 38 Hz that stops the lowest frequencies from
// counting. Both are biquads; their published form is a design at 48 kHz,
// from which the filters at any other rate are derived (see the .cpp). One
// instance filters one channel, in double precision.
//
// Threads: setSampleRate while no audio runs; the rest on the audio thread,
// without allocation.
class KWeighting
{
public:
    // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    // The two stages at `sampleRate`; at 48 kHz they are the published ones.
    static Biquad shelf (double sampleRate) noexcept;
    static Biquad highPass (double sampleRate) noexcept;

    // Sets both stages for `sampleRate` and clears the state.
    void setSampleRate (double sampleRate) noexcept;
    void reset() noexcept;

    // Filters `numSamples` samples and returns the sum of the squares of the
    // weighted output. A non-finite input clears the state and counts as
    // silence, so one bad block does not poison every later measurement.
    double sumOfSquares (const float* input, int numSamples) noexcept;

private:
    struct Section
    {
        Biquad c;
        double s1 = 0.0, s2 = 0.0; // transposed direct form II
    };

    Section first, second;
};
