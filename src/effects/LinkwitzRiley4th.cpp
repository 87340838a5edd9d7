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
    if (! coefficientsPending.exchange (false) || state != StageState::Active)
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

void LinkwitzRiley4th::filterBlock (const juce::dsp::AudioBlock<const float>& input,
                                    const juce::dsp::AudioBlock<float>& output)
{
    const auto channels = juce::jmin (input.getNumChannels(), output.getNumChannels(), preparedChannels);
    const auto samples = juce::jmin (input.getNumSamples(), output.getNumSamples());

    for (size_t ch = 0; ch < channels; ++ch)
    {
        const auto* in = input.getChannelPointer (ch);
        auto* out = output.getChannelPointer (ch);
        for (size_t i = 0; i < samples; ++i)
            out[i] = filter.processSample ((int) ch, in[i]);
    }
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
