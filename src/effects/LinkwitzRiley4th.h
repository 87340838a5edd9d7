#pragma once

#include "fx/FX.h"
#include "fx/StageState.h"

#include <atomic>

// Fourth-order Linkwitz-Riley low- or high-pass stage (two cascaded
// second-order Butterworth sections): a low-pass and a high-pass at the same
// cutoff sum to an all-pass, so band splits recombine with a flat magnitude.
// Parameter 0 (every index reads it): cutoff in Hz.
class LinkwitzRiley4th : public FX
{
public:
    explicit LinkwitzRiley4th (bool highPass = false, float cutoffHz = 440.0f);

    using FX::set;

    // Sizes and zeroes the filter state for spec.numChannels, then applies the cutoff.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // Zeroes the filter state (once; nothing to do while it is still clear).
    void reset() override;

    // audio thread
    void process (const FXContext& context) override;
    void process (const FXContextNonReplacing& context) override;

    // Any thread: index 0 sets the cutoff (Hz) and moves the stage between Active, Silent and PassThrough.
    void setParameter (int index, float value) override;
    float getParameter (int) override { return cutoff; }
    int getNumParameters() override { return 1; }

    // Setup thread, before processing: selects high-pass (true) or low-pass.
    void setHighPass (bool shouldBeHighPass);
    bool isHighPass() const noexcept { return highPass; }
    StageState getState() const noexcept { return state; }
    // Diagnostics (tests, while no block runs): the JUCE filter that holds the state.
    const juce::dsp::LinkwitzRileyFilter<float>& getFilter() const noexcept { return filter; }

protected:
    // Hands the cutoff to the filter, which designs from its own sample rate.
    virtual void updateCoefficients();
    // Gives the filter the selected type.
    virtual void updateType();

private:
    // Recomputes the run state from cutoff and sample rate (nothing before a sample rate is known).
    void applyStateRule();
    // audio thread: a cutoff set from another thread is designed here, never under a running block.
    void takePendingCoefficients();
    void filterBlock (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output);
    // After every Active block: zeroes the state when a value in it is not
    // finite, else clamps each value to +-stateLimit.
    void sanitiseState();

    // Far above what any signal the chain passes leaves in the state.
    static constexpr float stateLimit = 1000.0f;

    RelaxedAtomic<float> cutoff;
    bool highPass = false;
    RelaxedAtomic<StageState> state { StageState::Unprepared };
    juce::dsp::LinkwitzRileyFilter<float> filter;
    size_t preparedChannels = 0;
    std::atomic<bool> coefficientsPending { false };
    bool cleared = false;
};
