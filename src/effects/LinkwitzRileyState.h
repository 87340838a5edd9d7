#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// The four per-channel state vectors and the coefficients of JUCE's
// Linkwitz-Riley filter, which JUCE keeps private: the state to bound it, the
// coefficients to run both channels of a block in one loop (see the .cpp for
// how they are reached without touching JUCE).
namespace LinkwitzRileyState
{
using Filter = juce::dsp::LinkwitzRileyFilter<float>;
using Member = std::vector<float> Filter::*;

std::array<Member, 4> members() noexcept;

// The filter's coefficients g, R2 and h, as its processSample uses them.
using Coefficient = float Filter::*;
std::array<Coefficient, 3> coefficients() noexcept;

// Calls f(float&) for every state value of every channel.
template <typename Function>
void forEachValue (Filter& filter, Function&& f)
{
    for (auto member : members())
        for (auto& value : filter.*member)
            f (value);
}
} // namespace LinkwitzRileyState
