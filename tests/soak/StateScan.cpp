/*
 * Names each chain stage whose internal state holds a suspect value. Each Scanner overload reads
 * one kind of stage through its accessors and applies one test; stagesHolding calls them in chain
 * order and labels each hit with the stage's number. A stage is named once however many of its
 * values match, but delay taps are reported separately for each tap and each part.
 */
#include "StateScan.h"

#include <cmath>

namespace StateScan
{
namespace
{
class Scanner
{
public:
    Scanner (Suspect s, int channels) : suspect (s), numChannels (channels) {}

    template <typename T>
    bool matches (T x) const noexcept
    {
        // Templated, so a double state is judged in double's range and a float in float's. For
        // example, 1e-40 is subnormal as a float but normal as a double.
        return suspect == Suspect::denormal ? std::fpclassify (x) == FP_SUBNORMAL : ! std::isfinite (x);
    }

    template <bool Gliding>
    bool holds (const RTButterworth_<Gliding>& stage) const
    {
        const auto* filter = stage.getFilter();
        // A stage with no filter has no state that could hold a suspect value.
        if (filter == nullptr)
            return false;
        for (int ch = 0; ch < filter->getNumChannels(); ++ch)
        {
            const auto& channel = filter->getChannelState (ch);
            for (int k = 0; k < channel.count; ++k)
            {
                const auto& s = channel.states[(size_t) k];
                // One matching history value, in any section on any channel, is enough.
                if (matches (s.x1) || matches (s.x2) || matches (s.y1) || matches (s.y2))
                    return true;
            }
        }
        return false;
    }

    bool holds (const RTCompressor& stage) const { return matches (stage.getEnvelope()); }

    // JUCE keeps the Linkwitz-Riley state private. A copy of the filter run on
    // silence shows it: with zero input every output sample is a weighted sum
    // of the state values, so a NaN or infinity always comes out, and a
    // denormal in an otherwise quiet state comes out as a denormal sample.
    // (The stage snaps values below 1e-8 to zero after every block, so between
    // blocks a healthy state is normal or exactly zero.)
    bool holds (const LinkwitzRiley4th& stage) const
    {
        constexpr int probeSamples = 4;
        // Works on a copy, so feeding in zeros leaves the live filter's state as it was; four zero
        // samples run through each channel.
        auto copy = stage.getFilter();
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < probeSamples; ++i)
                if (matches (copy.processSample (ch, 0.0f)))
                    return true;
        return false;
    }

    bool holds (MultibandCompressor& stage) const
    {
        // Stops at the first band whose high-pass, low-pass or compressor matches.
        for (int band = 0; band < stage.getNumBands(); ++band)
            if (holds (stage.getHighPass (band)) || holds (stage.getLowPass (band)) || holds (stage.getCompressor (band)))
                return true;
        return false;
    }

    bool holds (const juce::AudioBuffer<float>& buffer) const
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* x = buffer.getReadPointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (matches (x[i]))
                    return true;
        }
        return false;
    }

    bool holds (const RTSingleReverb<true>& stage) const
    {
        bool found = false;
        stage.forEachStateRun ([&] (const float* values, size_t count) {
            // Stops reading a run once a match is found; every later run then ends at once.
            for (size_t i = 0; i < count && ! found; ++i)
                found = matches (values[i]);
        });
        return found;
    }

    void scanTaps (SuperTapDelay& delay, const std::string& name, std::vector<std::string>& found) const
    {
        for (int i = 0; i < delay.getNumTaps(); ++i)
        {
            auto* tap = delay.getTap (i);
            if (tap == nullptr)
                continue;
            // Taps are numbered from 1 in the names, as in "12 echo tap 3 pitch shifter"; a null
            // tap is skipped but keeps its number.
            const auto tapName = name + " tap " + std::to_string (i + 1);
            if (holds (tap->getLowPass()))
                found.push_back (tapName + " low-pass");
            if (holds (tap->getPitchShifter().getBuffer()))
                found.push_back (tapName + " pitch shifter");
            if (holds (tap->getDelayBuffer()))
                found.push_back (tapName + " delay memory");
        }
        if (holds (delay.getMemory().getInput()))
            found.push_back (name + " kept input");
    }

private:
    const Suspect suspect;
    const int numChannels;
};
} // namespace

std::vector<std::string> stagesHolding (Suspect suspect, VocalProcessChain& chain, int numChannels)
{
    const Scanner scanner (suspect, numChannels);
    std::vector<std::string> found;
    // Records only the name. The numbered labels follow the chain's order, so findings read in
    // signal order.
    const auto check = [&found] (bool holds, const char* name) {
        if (holds)
            found.emplace_back (name);
    };

    check (scanner.holds (chain.inputHighPass()), "1 input high-pass");
    check (scanner.holds (chain.compressor()), "2 compressor");
    check (scanner.holds (chain.get<2>()), "3 low-mid cut");
    check (scanner.holds (chain.get<3>()), "4 low-mid cut");
    check (scanner.holds (chain.get<4>()), "5 low-mid cut");
    check (scanner.holds (chain.deEsser()), "6 de-esser");
    check (scanner.holds (chain.presence()), "7 presence");
    check (scanner.holds (chain.airShelf()), "8 air shelf");
    check (scanner.holds (chain.lowBand()), "9 low band");

    // The doubler and echo are scanned tap by tap, so each can add one entry per matching part
    // rather than one for the whole stage.
    scanner.scanTaps (chain.doubler().get<0>(), "10 doubler", found);
    check (scanner.holds (chain.doubler().get<1>()), "10 doubler high-pass");

    check (scanner.holds (chain.reverb().get<1>()), "11 reverb convolver");
    check (scanner.holds (chain.reverb().get<2>()), "11 reverb return high-pass");
    check (scanner.holds (chain.reverb().get<3>()), "11 reverb return shelf");

    scanner.scanTaps (chain.echo().get<0>(), "12 echo", found);
    check (scanner.holds (chain.echo().get<1>()), "12 echo high-pass");

    check (scanner.holds (chain.limiter()), "13 limiter");
    return found;
}
} // namespace StateScan
