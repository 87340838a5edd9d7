#include "effects/LinkwitzRiley4th.h"

#include "effects/LinkwitzRileyState.h"

#include <cmath>

LinkwitzRiley4th::LinkwitzRiley4th (bool shouldBeHighPass, float cutoffHz) : cutoff (cutoffHz), highPass (shouldBeHighPass)
{
    updateType();
}

void LinkwitzRiley4th::setHighPass (bool shouldBeHighPass)
{
    highPass = shouldBeHighPass;
    updateType();
    applyStateRule();
}

void LinkwitzRiley4th::updateType()
{
    filter.setType (highPass ? juce::dsp::LinkwitzRileyFilterType::highpass : juce::dsp::LinkwitzRileyFilterType::lowpass);
}

void LinkwitzRiley4th::updateCoefficients()
{
    filter.setCutoffFrequency (cutoff);
}

void LinkwitzRiley4th::setParameter (int index, float value)
{
    if (index != 0)
        return;
    cutoff = value;
    applyStateRule();
}

void LinkwitzRiley4th::applyStateRule()
{
    if (sampleRate <= 0.0f)
        return;

    const float frequency = cutoff;
    // A cutoff at or past Nyquist has no design (the prewarped gain tan(pi f / sr) diverges).
    if (! (frequency > 0.0f))
        state = highPass ? StageState::PassThrough : StageState::Silent;
    else if (frequency >= 0.5f * sampleRate)
        state = highPass ? StageState::Silent : StageState::PassThrough;
    else
    {
        state = StageState::Active;
        coefficientsPending = true;
    }
}

void LinkwitzRiley4th::takePendingCoefficients()
{
    // A plain load first: the exchange is a locked instruction, and nearly every block has nothing pending.
    if (! coefficientsPending.load (std::memory_order_relaxed) || ! coefficientsPending.exchange (false)
        || state != StageState::Active)
        return;

    // The cutoff may have moved again since the state was decided; design only a valid one.
    const float frequency = cutoff;
    if (frequency > 0.0f && frequency < 0.5f * sampleRate)
        updateCoefficients();
}

void LinkwitzRiley4th::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.numChannels == 0 || spec.sampleRate <= 0.0)
        return;

    filter.prepare (spec);
    preparedChannels = spec.numChannels;
    cleared = true;
    updateType();
    applyStateRule();
    takePendingCoefficients();
}

void LinkwitzRiley4th::reset()
{
    if (cleared)
        return;
    filter.reset();
    cleared = true;
}

namespace
{
// One channel of JUCE's Linkwitz-Riley filter, its state held in registers:
// the same operations in the same order as LinkwitzRileyFilter::processSample
// (low- or high-pass), so the same bits. Each sample waits on the previous
// one through the state, so two channels run in one loop to overlap their waits.
template <bool HighPass>
struct LinkwitzRileyLane
{
    float s1, s2, s3, s4;

    inline float step (float x, float g, float R2, float h) noexcept
    {
        const auto yH = (x - (R2 + g) * s1 - s2) * h;
        const auto yB = g * yH + s1;
        s1 = g * yH + yB;
        const auto yL = g * yB + s2;
        s2 = g * yB + yL;

        const auto yH2 = ((HighPass ? yH : yL) - (R2 + g) * s3 - s4) * h;
        const auto yB2 = g * yH2 + s3;
        s3 = g * yH2 + yB2;
        const auto yL2 = g * yB2 + s4;
        s4 = g * yB2 + yL2;
        return HighPass ? yH2 : yL2;
    }
};

template <bool HighPass>
void runLinkwitzRiley (juce::dsp::LinkwitzRileyFilter<float>& filter, const juce::dsp::AudioBlock<const float>& input,
                       const juce::dsp::AudioBlock<float>& output, size_t channels, size_t samples) noexcept
{
    const auto [gMember, r2Member, hMember] = LinkwitzRileyState::coefficients();
    const float g = filter.*gMember, R2 = filter.*r2Member, h = filter.*hMember;
    const auto state = LinkwitzRileyState::members();
    auto& s1 = filter.*state[0];
    auto& s2 = filter.*state[1];
    auto& s3 = filter.*state[2];
    auto& s4 = filter.*state[3];

    using Lane = LinkwitzRileyLane<HighPass>;
    const auto load = [&] (size_t ch) { return Lane { s1[ch], s2[ch], s3[ch], s4[ch] }; };
    const auto store = [&] (size_t ch, const Lane& lane) {
        s1[ch] = lane.s1;
        s2[ch] = lane.s2;
        s3[ch] = lane.s3;
        s4[ch] = lane.s4;
    };

    size_t ch = 0;
    for (; ch + 1 < channels; ch += 2)
    {
        auto a = load (ch), b = load (ch + 1);
        const auto* inA = input.getChannelPointer (ch);
        const auto* inB = input.getChannelPointer (ch + 1);
        auto* outA = output.getChannelPointer (ch);
        auto* outB = output.getChannelPointer (ch + 1);
        for (size_t i = 0; i < samples; ++i)
        {
            const auto xA = inA[i], xB = inB[i];
            outA[i] = a.step (xA, g, R2, h);
            outB[i] = b.step (xB, g, R2, h);
        }
        store (ch, a);
        store (ch + 1, b);
    }

    if (ch < channels)
    {
        auto a = load (ch);
        const auto* in = input.getChannelPointer (ch);
        auto* out = output.getChannelPointer (ch);
        for (size_t i = 0; i < samples; ++i)
            out[i] = a.step (in[i], g, R2, h);
        store (ch, a);
    }
}
} // namespace

void LinkwitzRiley4th::filterBlock (const juce::dsp::AudioBlock<const float>& input,
                                    const juce::dsp::AudioBlock<float>& output)
{
    const auto channels = juce::jmin (input.getNumChannels(), output.getNumChannels(), preparedChannels);
    const auto samples = juce::jmin (input.getNumSamples(), output.getNumSamples());

    if (highPass)
        runLinkwitzRiley<true> (filter, input, output, channels, samples);
    else
        runLinkwitzRiley<false> (filter, input, output, channels, samples);
}

void LinkwitzRiley4th::sanitiseState()
{
    // Runs after every Active block, filtered or not: a NaN or infinity in the
    // state zeroes all of it (it would otherwise stay for good), and finite
    // values are held within +-stateLimit, so the filter recovers from an
    // overload by itself.
    filter.snapToZero();
    cleared = false;

    bool finite = true;
    LinkwitzRileyState::forEachValue (filter, [&finite] (float& v) {
        if (! std::isfinite (v))
            finite = false;
        else
            v = juce::jlimit (-stateLimit, stateLimit, v);
    });

    if (! finite)
    {
        filter.reset();
        cleared = true;
    }
}

void LinkwitzRiley4th::process (const FXContext& context)
{
    takePendingCoefficients();
    const auto& block = context.getOutputBlock();

    switch (state.load())
    {
        case StageState::Silent:
            block.clear();
            reset();
            break;
        case StageState::Active:
            if (! context.isBypassed)
                filterBlock (context.getInputBlock(), block);
            sanitiseState();
            break;
        case StageState::PassThrough:
        case StageState::Unprepared:
            reset();
            break;
    }
}

void LinkwitzRiley4th::process (const FXContextNonReplacing& context)
{
    takePendingCoefficients();
    const auto& in = context.getInputBlock();
    const auto& out = context.getOutputBlock();
    const auto channels = juce::jmin (in.getNumChannels(), out.getNumChannels());
    const auto samples = juce::jmin (in.getNumSamples(), out.getNumSamples());
    const auto copyInput = [&] {
        for (size_t ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy (out.getChannelPointer (ch), in.getChannelPointer (ch), (int) samples);
    };

    switch (state.load())
    {
        case StageState::Silent:
            out.clear();
            reset();
            break;
        case StageState::Active:
            if (context.isBypassed)
                copyInput();
            else
                filterBlock (in, out);
            sanitiseState();
            break;
        case StageState::PassThrough:
        case StageState::Unprepared:
            copyInput();
            reset();
            break;
    }
}
