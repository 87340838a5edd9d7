#pragma once

#include "effects/butterworth/ButterPoleZeroLayout.h"
#include "effects/butterworth/ButterTypes.h"

namespace Filter::Butter
{
// Turns design values into second-order sections: analog prototype, bilinear
// transform to the filter type, sections from the pole/zero pairs, and
// normalisation of the cascade. Owns its working layouts (sized for the
// maximum order at construction), so a design never allocates. Not
// thread-safe: one designer serves one thread at a time.
class Designer
{
public:
    Designer (FilterType type, int maxOrder);

    // Second-order sections needed for designs of this type up to maxOrder.
    static int maxStagesFor (FilterType type, int maxOrder) noexcept;

    // Designs into `sections` (room for maxStagesFor sections); returns the number in use.
    // The order is truncated and limited to [0, maxOrder].
    int design (const DesignValues& values, Biquad* sections) noexcept;

    // The order a design with these values actually uses.
    int limitOrder (double order) const noexcept;

private:
    void makeLowPassPrototype (int order) noexcept;
    void makeShelfPrototype (int order, double gainDb) noexcept;
    void transformLowPass (double fc) noexcept;
    void transformHighPass (double fc) noexcept;
    void transformBandPass (double fc, double fw) noexcept;
    void transformBandStop (double fc, double fw) noexcept;
    int makeSections (Biquad* sections) const noexcept;
    void normalise (Biquad* sections, int numStages) const noexcept;

    const FilterType type;
    const int maxOrder;
    PoleZeroLayout analog, digital;

    // What the analog layout was made for, so a glide that only moves the frequency keeps it.
    int prototypeOrder = -1;
    double prototypeGainDb = 0.0;
};
} // namespace Filter::Butter
