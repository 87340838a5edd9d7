#pragma once

#include "effects/butterworth/ButterFilter.h"
#include "effects/butterworth/ButterFilterSlot.h"
#include "fx/FX.h"
#include "fx/StageState.h"
#include "util/RelaxedAtomic.h"

#include <atomic>

// A Butterworth filter stage of selectable order. Gliding = true glides
// parameter changes on the audio thread; false designs them at once on the
// setter's thread.
//
// Parameters: 0 frequency (Hz), 1 order (poles; truncated), 2 width
// (bandwidth / frequency) or, for LowShelf and HighShelf, the gain (dB),
// 3 gain (dB). Values are stored as given.
//
// After a preparation, values set before the first block are adopted at
// once; only later changes glide.
//
// Threads: process, processBypassed and reset run on the audio thread;
// prepare runs while no block is processed; setters and setParameter may run
// on any other thread, concurrently with processing and with each other.
// Setters never wait: a setter that finds another one designing leaves its
// value for that one to pick up. The filter object is rebuilt (allocating,
// on the setter's thread) only when the order leaves [maxOrder / 2, maxOrder].
template <bool Gliding>
class RTButterworth_ : public FX
{
public:
    using FilterType = Filter::Butter::FilterType;
    using FilterObject = Filter::Butter::Butter_Filter<Gliding>;

    explicit RTButterworth_ (FilterType type);
    ~RTButterworth_() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const FXContext& context) override;
    void process (const FXContextNonReplacing& context) override;
    void reset() override;
    // audio thread: a block the stage does not filter; the history is
    // cleared once, so nothing of earlier audio rings out when it filters again.
    void processBypassed (const FXContext& context) override;
    void processBypassed (const FXContextNonReplacing& context) override;

    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    int getNumParameters() override;

    // One design follows all the values of a positional setter.
    using FX::set;
    void set (float frequencyHz) override;
    void set (float frequencyHz, float order) override;
    void set (float frequencyHz, float order, float widthOrGain) override;
    void set (float frequencyHz, float order, float width, float gainDb) override;

    void setFrequency (float frequencyHz);
    void setOrder (float order);
    void setWidth (float width);
    void setGain (float gainDb);

    // Called before every design and state update (on the thread doing it); does nothing here.
    virtual void onParameterChange();

    FilterType getType() const noexcept { return type; }
    StageState getState() const noexcept { return state; }

    // control side: the filter object in use, null before the first prepare. For inspection while no block runs.
    FilterObject* getFilter() const noexcept { return filter.get(); }

    // Highest order a filter object is built for; larger orders design this many poles.
    static constexpr int maxSupportedOrder = 64;

private:
    static int toOrder (float value) noexcept;
    bool isShelfGainAtIndex2() const noexcept;
    StageState computeState() const noexcept;
    Filter::Butter::DesignValues stageValues() const noexcept;
    int buildOrder() const noexcept;

    void clearHistoryOnce() noexcept;

    // Brings the filter object in line with the stored values: from any setter thread, never waiting.
    void requestSync();
    // With the design gate held:
    void syncWithFilter();
    void rebuildFilter();

    const FilterType type;
    RelaxedAtomic<int> numChannels { -1 };
    RelaxedAtomic<int> order { 6 };
    RelaxedAtomic<float> frequency { 440.0f };
    RelaxedAtomic<float> width { 1.0f };
    RelaxedAtomic<float> gainDb { 0.0f };
    RelaxedAtomic<StageState> state { StageState::Unprepared };
    RelaxedAtomic<bool> filterBuilt { false };
    // A block has been processed since the last preparation (written by the audio thread).
    RelaxedAtomic<bool> blockProcessed { false };
    // audio thread: the filter's history is known to be zero.
    bool historyClear = true;

    Filter::Butter::FilterSlot<FilterObject> filter;

    // The design gate: one thread at a time designs or rebuilds; others leave a pending flag.
    std::atomic<bool> gateBusy { false };
    std::atomic<bool> syncPending { false };
};

extern template class RTButterworth_<true>;
extern template class RTButterworth_<false>;

template <bool Gliding>
class RTButterHighPass_ : public RTButterworth_<Gliding>
{
public:
    RTButterHighPass_() : RTButterworth_<Gliding> (Filter::Butter::HighPass) {}
    ~RTButterHighPass_() override = default;
};

template <bool Gliding>
class RTButterLowPass_ : public RTButterworth_<Gliding>
{
public:
    RTButterLowPass_() : RTButterworth_<Gliding> (Filter::Butter::LowPass) {}
    ~RTButterLowPass_() override = default;
};

template <bool Gliding>
class RTButterHighShelf_ : public RTButterworth_<Gliding>
{
public:
    RTButterHighShelf_() : RTButterworth_<Gliding> (Filter::Butter::HighShelf) {}
    ~RTButterHighShelf_() override = default;
};

template <bool Gliding>
class RTButterBandShelf_ : public RTButterworth_<Gliding>
{
public:
    RTButterBandShelf_() : RTButterworth_<Gliding> (Filter::Butter::BandShelf) {}
    ~RTButterBandShelf_() override = default;
};
