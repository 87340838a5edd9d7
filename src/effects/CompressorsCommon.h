#pragma once

#include "util/RelaxedAtomic.h"

#include <juce_dsp/juce_dsp.h>

namespace Compressors
{
// Parameters, gain-reduction envelope and the soft-knee gain computer shared
// by the compressor stages. Parameters are written by control threads and read
// by the audio thread; the envelope belongs to the audio thread.
class Common
{
public:
    // Parameter indices shared by every compressor stage.
    enum Index
    {
        thresholdIndex = 0,
        slopeIndex = 1,
        attackIndex = 2,
        releaseIndex = 3,
        kneeIndex = 4,
        inputGainIndex = 5,
        outputGainIndex = 6,
        numParameters = 7
    };

    Common (float threshold, float slope, float attack, float release, float knee, float inputGain, float outputGain);
    virtual ~Common();

    // audio thread: passes a block whose level is below the detector floor and
    // lets the envelope decay by the release coefficient over its length.
    virtual void releaseBlock (const juce::dsp::AudioBlock<const float>& input,
                               const juce::dsp::AudioBlock<float>& output, float sampleRate);

    // Stores a parameter unchanged (indices 0-6); returns false for other indices.
    bool setCommonParameter (int index, float value) noexcept;
    // The stored value for indices 0-6, 0 otherwise.
    float getCommonParameter (int index) const noexcept;

    // Static gain reduction in dB for a detected level in dB (soft knee centred on the threshold).
    float gainReduction (float levelDb) const noexcept;
    // Linear gain applied for an envelope of `reductionDb` dB.
    float appliedGain (float reductionDb) const noexcept;
    // One-pole coefficient for a time constant in seconds; 0 (no smoothing) when t or the rate is not positive.
    static float coefficient (float seconds, float sampleRate) noexcept;

    // Current gain reduction in dB (audio thread).
    float getEnvelope() const noexcept { return envelope; }
    void setEnvelope (float reductionDb) noexcept { envelope = reductionDb; }

    // Added before every logarithm so that silence gives a finite level: the
    // denormal whose bit pattern is 7 (about -880 dB, far below the -400 dB floor).
    static constexpr float epsilon = 9.8090893e-45f;
    // Blocks detected below this level (dB) pass unchanged while the envelope decays.
    static constexpr float levelFloorDb = -400.0f;

    RelaxedAtomic<float> threshold;  // dB, centre of the knee
    RelaxedAtomic<float> slope;      // output dB per input dB above the threshold (1 / ratio)
    RelaxedAtomic<float> attack;     // s, reduction growing
    RelaxedAtomic<float> release;    // s, reduction falling
    RelaxedAtomic<float> knee;       // dB, total knee width
    RelaxedAtomic<float> inputGain;  // dB, added to the detected level and the applied gain
    RelaxedAtomic<float> outputGain; // dB, added to the applied gain

protected:
    // True when both blocks start at the same memory (in-place processing).
    static bool isSameMemory (const juce::dsp::AudioBlock<const float>& input,
                              const juce::dsp::AudioBlock<float>& output) noexcept;

    // dB of gain reduction; audio thread only.
    float envelope = 0.0f;
};
} // namespace Compressors
