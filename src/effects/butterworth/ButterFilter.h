#pragma once

#include "effects/butterworth/ButterCascade.h"
#include "effects/butterworth/ButterDesigner.h"
#include "effects/butterworth/ButterSectionExchange.h"
#include "effects/butterworth/ButterTypes.h"
#include "util/RelaxedAtomic.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

namespace Filter::Butter
{
// A multichannel Butterworth filter of any order up to the one it was built
// for, run as a cascade of second-order sections in double precision.
//
// Gliding = true: new values are targets. While the current frequency, width
// or gain differ from them, the processing thread redesigns every 8 samples
// (counted across blocks),
// moving the frequency by 10 octaves/s, the width by 100 units/s and the gain
// by 100 dB/s. Order and sample rate never glide: they change when the
// targets are adopted (first design, smoothing off, or applyTargets).
// A glide requested while a block runs starts with the next block.
// Gliding = false: new values are designed at once on the calling thread.
//
// Threads. Control side (construction, setNumChannels, the request and
// applyTargets calls): one thread at a time. Processing side (process,
// reset and the current-design getters): one thread at a time, concurrently
// with the control side. A design made on the control side reaches the
// processing side whole, at the start of its next block (SectionExchange).
// Neither side allocates after construction, except setNumChannels.
template <bool Gliding>
class Butter_Filter
{
public:
    Butter_Filter (FilterType type, int maxOrder);
    virtual ~Butter_Filter();

    static constexpr bool isGliding = Gliding;

    FilterType getType() const noexcept { return type; }
    int getMaxOrder() const noexcept { return maxOrder; }
    // Sections available (the maximum order's design).
    int getMaxStages() const noexcept { return maxStages; }

    // control side, before the filter is processed: allocates zeroed histories for n channels.
    void setNumChannels (int n);
    int getNumChannels() const noexcept { return numChannels; }

    // control side: new values for all five quantities.
    void requestDesign (const DesignValues& values) noexcept;
    // control side: new values for one quantity each.
    void requestSampleRate (double sampleRate) noexcept;
    void requestOrder (double order) noexcept;
    void requestFrequency (double frequency) noexcept;
    void requestWidth (double width) noexcept;
    void requestGain (double gainDb) noexcept;

    // control side, gliding kind: adopt the targets now (order and sample rate included) and end any glide.
    void applyTargets() noexcept;
    // control side, gliding kind: with smoothing off every request is adopted at once.
    void setSmoothingEnabled (bool enabled) noexcept { smoothingEnabled = enabled; }
    // control side, gliding kind: the values requested last.
    DesignValues getTargets() const noexcept;

    // processing side: filters `input` into `output` (may be the same memory).
    void process (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output) noexcept;
    // processing side: zeroes every history; the design stays.
    void reset() noexcept;

    // processing side: the design in use (takes over a newly published one first).
    int getNumStages() noexcept;
    const Biquad& getStage (int index) noexcept;
    DesignValues getCurrent() noexcept;
    // processing side, gliding kind: a glide is in progress.
    bool isSmoothingActive() noexcept;
    // processing side: the histories of one channel.
    const ChannelState& getChannelState (int channel) const noexcept { return channels[(size_t) channel]; }

    // Histories are clamped to +-historyLimit (and NaN zeroed) by the section
    // loop (ButterCascade.h), so the filter recovers by itself from a runaway.
    static constexpr double historyLimit = Filter::Butter::historyLimit;
    // The glide redesigns once per this many samples.
    static constexpr int glideInterval = 8;

    Butter_Filter (const Butter_Filter&) = delete;
    Butter_Filter& operator= (const Butter_Filter&) = delete;

private:
    // control side
    // The current values (gliding kind: the targets) with one quantity replaced, requested.
    void requestOne (double DesignValues::* quantity, double value) noexcept;
    void designAndPublish (const DesignValues& values) noexcept;
    void adoptTargets() noexcept;

    // processing side
    void takeLatestDesign() noexcept;
    bool glideTargetsDiffer() const noexcept;
    void glideStep() noexcept;
    void runSections (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output,
                      size_t channelCount, size_t start, size_t length) noexcept;

    const FilterType type;
    const int maxOrder;
    const int maxStages;

    std::vector<ChannelState> channels;
    int numChannels = 0;

    SectionExchange exchange;

    // control side
    Designer controlDesigner;
    DesignValues controlValues;     // immediate kind: current values; gliding kind: values last adopted
    RelaxedAtomic<double> targetSampleRate, targetOrder, targetFrequency, targetWidth, targetGainDb;
    RelaxedAtomic<bool> smoothingEnabled { true };
    std::atomic<bool> glideRequested { false }; // control side sets, processing side consumes

    // processing side (gliding kind)
    std::unique_ptr<Designer> glideDesigner;
    DesignValues current;
    bool smoothingActive = false;
    int samplesToNextStep = 0; // samples left until the glide's next step
    double frequencyRate = 10.0; // octaves per second
    double widthRate = 100.0;    // width units per second
    double gainRate = 100.0;     // dB per second
};

extern template class Butter_Filter<true>;
extern template class Butter_Filter<false>;
} // namespace Filter::Butter
