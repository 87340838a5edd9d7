#pragma once

#include "fx/FX.h"
#include "fx/Mixer.h"

// Runs one stage by the rules a chain applies to its stages, for a Chain and
// for a stage that owns others (a band filter, a delay tap): a bypassed stage, a bypassed
// context, an empty block or a fully dry mixer gets processBypassed; otherwise
// the stage processes, blended by its mixer when it has one. Audio thread.
inline void runNestedStage (FX& stage, const FXContext& context)
{
    if (stage.mixer != nullptr)
        stage.mixer->mix = stage.mixer->targetMix;

    if (stage.bypassed || context.isBypassed || context.getOutputBlock().getNumSamples() == 0
        || (stage.mixer != nullptr && stage.mixer->mix <= 0.0f))
    {
        stage.processBypassed (context);
        return;
    }

    if (stage.mixer != nullptr)
        stage.mixer->pushDry (context);
    stage.process (context);
    if (stage.mixer != nullptr)
        stage.mixer->mixWet (context);
}

// The same rules for a stage writing from one block into another: when it does
// not process, the input is copied to the output (common channels and length).
// A mixer's dry copy needs a replacing context, so here it only decides bypass.
inline void runNestedStage (FX& stage, const FXContextNonReplacing& context)
{
    if (stage.mixer != nullptr)
        stage.mixer->mix = stage.mixer->targetMix;

    if (stage.bypassed || context.isBypassed || (stage.mixer != nullptr && stage.mixer->mix <= 0.0f))
    {
        const auto& in = context.getInputBlock();
        const auto& out = context.getOutputBlock();
        const auto channels = juce::jmin (in.getNumChannels(), out.getNumChannels());
        const auto samples = (int) juce::jmin (in.getNumSamples(), out.getNumSamples());
        for (size_t ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy (out.getChannelPointer (ch), in.getChannelPointer (ch), samples);
        stage.processBypassed (context);
        return;
    }

    stage.process (context);
}
