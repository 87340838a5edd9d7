/*
 * Provides default FX behaviour: most hooks do nothing, processWithSidechain ignores the sidechain
 * and calls process, and bypass forwards to processBypassed. processBypassed reports the block
 * length to samplesBypassed. The positional set overloads pass each value to setParameter through
 * positionalIndex. handleBypass copies input to output whenever the stage should not process.
 */
#include "fx/FX.h"

#include "fx/Mixer.h"

FX::FX() = default;
FX::~FX() = default;

void FX::prepare (const juce::dsp::ProcessSpec&) {}
void FX::reset() {}

void FX::processWithSidechain (const juce::dsp::AudioBlock<float>&, const FXContext& context) { process (context); }
void FX::processWithSidechain (const juce::dsp::AudioBlock<float>&, const FXContextNonReplacing& context) { process (context); }

void FX::bypass (const FXContext& context) { processBypassed (context); }
void FX::bypass (const FXContextNonReplacing& context) { processBypassed (context); }

void FX::processBypassed (const FXContext& context)
{
    // The size_t sample count is narrowed to int.
    samplesBypassed ((int) context.getInputBlock().getNumSamples());
}

void FX::processBypassed (const FXContextNonReplacing& context)
{
    samplesBypassed ((int) context.getInputBlock().getNumSamples());
}

void FX::samplesBypassed (int) {}

void FX::setMix (float wet)
{
    // Only the target changes; without a mixer the value is dropped.
    if (mixer != nullptr)
        mixer->targetMix = wet;
}

void FX::refresh() {}

void FX::setPositional (std::initializer_list<float> values)
{
    // k is the value's position in the list, so set(a, b) calls setParameter(positionalIndex(0),
    // a) and then setParameter(positionalIndex(1), b).
    int k = 0;
    for (auto v : values)
        setParameter (positionalIndex (k++), v);
}

void FX::set (float v0) { setPositional ({ v0 }); }
void FX::set (float v0, float v1) { setPositional ({ v0, v1 }); }
void FX::set (float v0, float v1, float v2) { setPositional ({ v0, v1, v2 }); }
void FX::set (float v0, float v1, float v2, float v3) { setPositional ({ v0, v1, v2, v3 }); }
void FX::set (float v0, float v1, float v2, float v3, float v4) { setPositional ({ v0, v1, v2, v3, v4 }); }
void FX::set (float v0, float v1, float v2, float v3, float v4, float v5) { setPositional ({ v0, v1, v2, v3, v4, v5 }); }
void FX::set (float v0, float v1, float v2, float v3, float v4, float v5, float v6) { setPositional ({ v0, v1, v2, v3, v4, v5, v6 }); }
void FX::set (float v0, float v1, float v2, float v3, float v4, float v5, float v6, float v7) { setPositional ({ v0, v1, v2, v3, v4, v5, v6, v7 }); }
void FX::set (float v0, float v1, float v2, float v3, float v4, float v5, float v6, float v7, float v8) { setPositional ({ v0, v1, v2, v3, v4, v5, v6, v7, v8 }); }
void FX::set (float v0, float v1, float v2, float v3, float v4, float v5, float v6, float v7, float v8, float v9) { setPositional ({ v0, v1, v2, v3, v4, v5, v6, v7, v8, v9 }); }

bool FX::handleBypass (const FXContextNonReplacing& context, bool force)
{
    const bool fullyDry = mixer != nullptr && mixer->mix <= 0.0f;

    // force lets the caller ask for the dry copy even when no bypass or zero mix applies.
    if (! (force || context.isBypassed || bypassed || fullyDry))
        return false;

    const auto& in = context.getInputBlock();
    auto& out = context.getOutputBlock();
    // Only the overlap is copied. With 2 input channels of 512 samples and 1 output channel of 256
    // samples, one channel of 256 samples is copied and any remaining output is left as it was.
    const auto channels = juce::jmin (in.getNumChannels(), out.getNumChannels());
    const auto samples = juce::jmin (in.getNumSamples(), out.getNumSamples());

    for (size_t ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::copy (out.getChannelPointer (ch), in.getChannelPointer (ch), (int) samples);

    // The bypass hook runs after the copy, so an override sees the output already filled.
    processBypassed (context);
    return true;
}
