#pragma once

#include <memory>

namespace Filter::Butter
{
// Response shapes of a Butterworth design.
enum FilterType : int
{
    LowPass = 0,
    HighPass = 1,
    BandPass = 2,
    BandStop = 3,
    LowShelf = 4,
    HighShelf = 5,
    BandShelf = 6
};

// True for the types whose width parameter shapes the design.
constexpr bool usesWidth (FilterType type) noexcept
{
    return type == BandPass || type == BandStop || type == BandShelf;
}

// True for the types whose gain parameter shapes the design.
constexpr bool usesGain (FilterType type) noexcept
{
    return type == LowShelf || type == HighShelf || type == BandShelf;
}

// True for the types built from two digital poles per prototype pole.
constexpr bool isBandType (FilterType type) noexcept { return usesWidth (type); }

// One second-order section: (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2); a0 is 1 after design.
struct Biquad
{
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0, b0 = 1.0;
};

// History of one section on one channel: inputs and outputs two and one samples back.
struct BiquadState
{
    double x2 = 0.0, y2 = 0.0, x1 = 0.0, y1 = 0.0;
};

// The section histories of one channel.
struct ChannelState
{
    explicit ChannelState (int numStates) : count (numStates), states (new BiquadState[(size_t) numStates]) {}

    int count;
    std::unique_ptr<BiquadState[]> states;
};

// The five quantities a design is made from. width is relative: bandwidth in Hz = width x frequency.
struct DesignValues
{
    double sampleRate = 0.0; // Hz
    double order = 0.0;      // analog prototype poles
    double frequency = 0.0;  // Hz: cutoff, centre or shelf frequency
    double width = 0.0;      // bandwidth / frequency
    double gainDb = 0.0;     // shelf gain, dB
};
} // namespace Filter::Butter
