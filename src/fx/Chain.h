#pragma once

#include "fx/FX.h"
#include "fx/Mixer.h"
#include "fx/NestedStage.h"

#include <array>
#include <tuple>
#include <type_traits>

// Marks chain types, so that a chain nested as a stage is run as a chain.
struct ChainTag
{
};

// Series of stages held by value and run in place in declaration order. A
// stage is an FX or another Chain. The chain may own a Mixer that blends its
// whole output with its input.
template <typename... Stages>
class Chain : public ChainTag
{
public:
    static constexpr size_t numStages = sizeof...(Stages);

    Chain() = default;
    Chain (const Chain&) = delete;
    Chain& operator= (const Chain&) = delete;

    // Prepares every stage in order; FX stages get their sampleRate first.
    virtual void prepare (const juce::dsp::ProcessSpec& spec) { prepareStages (spec); }
    // Called after the dry copy, before the first stage.
    virtual void beforeStages (const FXContext&) {}
    // Never called.
    virtual void secondHook() {}
    // Called after the last stage, before the chain's own mix.
    virtual void afterStages (const FXContext&) {}
    // Never called.
    virtual void fourthHook() {}

    virtual ~Chain() { mixer.reset(); }

    // audio thread
    void process (const FXContext& context)
    {
        if (mixer != nullptr)
            mixer->mix = mixer->targetMix;

        if (chainBypassed || (mixer != nullptr && mixer->mix <= 0.0f) || context.isBypassed
            || context.getOutputBlock().getNumSamples() == 0)
        {
            processBypassed (context);
            return;
        }

        if (mixer != nullptr)
            mixer->pushDry (context);

        beforeStages (context);
        forEachStage ([&] (auto& stage, size_t index) { runStage (stage, index, context); });
        afterStages (context);

        if (mixer != nullptr)
            mixer->mixWet (context);
    }

    // audio thread: every FX of the chain, nested chains included, sees a block it does not process.
    void processBypassed (const FXContext& context)
    {
        forEachStage ([&] (auto& stage, size_t) { stage.processBypassed (context); });
    }

    template <size_t Index>
    auto& get() noexcept { return std::get<Index> (stages); }

    template <size_t Index>
    const auto& get() const noexcept { return std::get<Index> (stages); }

    std::array<bool, numStages> stageSkipped {};
    RelaxedAtomic<bool> chainBypassed { false };
    std::unique_ptr<Mixer> mixer;

protected:
    void prepareStages (const juce::dsp::ProcessSpec& spec)
    {
        forEachStage ([&] (auto& stage, size_t) {
            if constexpr (std::is_base_of_v<FX, std::decay_t<decltype (stage)>>)
                stage.sampleRate = (float) spec.sampleRate;
            stage.prepare (spec);
        });
    }

    template <typename Function>
    void forEachStage (Function&& function)
    {
        forEachStageImpl (function, std::index_sequence_for<Stages...> {});
    }

private:
    template <typename Function, size_t... Index>
    void forEachStageImpl (Function& function, std::index_sequence<Index...>)
    {
        (function (std::get<Index> (stages), Index), ...);
    }

    template <typename Stage>
    void runStage (Stage& stage, size_t index, const FXContext& context)
    {
        if (stageSkipped[index])
            stage.processBypassed (context);
        else if constexpr (std::is_base_of_v<ChainTag, Stage>)
            stage.process (context);
        else
            runNestedStage (stage, context);
    }

    std::tuple<Stages...> stages;
};
