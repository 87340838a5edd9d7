#pragma once

#include "fx/FX.h"

#include <cstdint>

// Shifts pitch by a small interval: a 100 ms circular buffer is written at
// the input rate and read by two heads, half a buffer apart, that move at the
// pitch ratio. One head plays at a time; as it nears the write position (where
// its delay would jump by a whole buffer) the output crossfades to the other
// head, which is then half a buffer away from the writer. Meant for detuning
// by fractions of a semitone; parameter 0 is the shift in semitones.
class MinorPitchShifter : public FX
{
public:
    MinorPitchShifter() = default;

    using FX::set;

    // Sizes the buffer to 100 ms of spec.numChannels channels, clears it and restarts the heads.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // Clears the audio memory; head positions and fade state stay.
    void reset() override;

    // audio thread: a shift of 0 semitones leaves the block (and the buffer) untouched.
    void process (const FXContext& context) override;
    void process (const FXContextNonReplacing& context) override;

    // Any thread: index 0 is the shift in semitones (not limited; a non-finite value acts as 0).
    void setParameter (int index, float value) override;
    float getParameter (int index) override { return index == 0 ? (float) semitones : 0.0f; }
    int getNumParameters() override { return 1; }

    // Read-head speed in samples per sample for the current shift: 2^(semitones / 12).
    float getRatio() const noexcept;

    // Inspection of the running state (audio thread, or while no block runs).
    int getBufferLength() const noexcept { return bufferLength; }
    int getFadeState() const noexcept { return fadeState; }
    float getFade() const noexcept { return fade; }
    double getReadPosition (int head) const noexcept { return head == 0 ? read1 : read2; }
    // The audio memory the heads read (channels x bufferLength samples).
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

    // Distance (samples of buffer) from the writer at which the playing head starts handing over.
    static constexpr int fadeZone = 500;

private:
    enum FadeState : std::uint8_t
    {
        firstPlaying = 0,    // head 1 plays, fade 0
        firstApproaching = 1, // head 1 nears the writer, fading towards head 2
        secondPlaying = 2,   // head 2 plays, fade 1
        secondApproaching = 3 // head 2 nears the writer, fading towards head 1
    };

    void shift (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output,
                size_t channels, size_t samples) noexcept;
    // A stretch of samples with no change of state: one head playing alone
    // (steady), one head inside its zone (crossfade), or a single sample
    // that goes through the state machine.
    struct Run
    {
        enum Kind { steady, crossfade, single } kind;
        size_t length;
    };
    Run nextRun (size_t limit) const noexcept;

    // Writer, heads and fade carried through a run.
    struct RunPositions
    {
        int write;
        double read1, read2;
        float fade;
    };
    // The samples [start, start + count) of a steady or crossfade run, in tight loops.
    template <bool Crossfade>
    void shiftRun (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output,
                   size_t channels, size_t start, size_t count) noexcept;
    // A run of one channel (or two at once) from the positions `at`, which it moves on.
    template <bool Stereo>
    void readSteadyRun (float* const* memory, const float* const* in, float* const* out, size_t count,
                        RunPositions& at) const noexcept;
    template <bool Stereo>
    void readCrossfadeRun (float* const* memory, const float* const* in, float* const* out, size_t count,
                           RunPositions& at) const noexcept;
    // One sample through the full state machine (crossfades and head changes).
    void shiftOneSample (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output,
                         size_t channels, size_t index) noexcept;
    // Moves writer and heads one sample on and runs the fade state machine.
    void advance() noexcept;
    // Moves a position on by one sample at speed `step`, wrapping it into the buffer.
    double stepHead (double position, double step) const noexcept;
    // Samples a head has left before it meets the writer in its direction of travel, in [0, bufferLength).
    double distanceToWriter (double readPosition) const noexcept;
    float readHead (const float* channel, double position) const noexcept;
    // audio thread: the ratio of the shift last set, or 1 when it is 0 or not finite.
    void followShift() noexcept;

    RelaxedAtomic<float> semitones { 0.0f };
    // The applied read speed (audio thread).
    double ratio = 1.0;
    float appliedSemitones = 0.0f;

    juce::AudioBuffer<float> buffer;
    int bufferLength = 0;
    int zone = fadeZone;
    int writePos = 0;
    // Head positions in samples; double so that the fractional speed stays exact over the whole buffer.
    double read1 = 0.0, read2 = 0.0;
    std::uint8_t fadeState = firstPlaying;
    // Mix between head 1 (0) and head 2 (1).
    float fade = 0.0f;
};
