#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

// Loudness figures of one programme (ITU-R BS.1770 / EBU R128), measured by libebur128.
struct LoudnessFigures
{
    std::optional<double> integratedLufs; // none: silence, or shorter than one 400 ms gating block
    std::optional<double> rangeLu;        // none when there is no integrated loudness either
    std::optional<double> truePeakDbtp;   // none: digital silence
};

// Measures integrated loudness, loudness range and true peak of audio fed in
// blocks. Mono is a one-channel programme; with `dualMono` a mono file counts as
// played on two speakers (+3 LU). Each instance belongs to one thread.
class LoudnessMeter
{
public:
    LoudnessMeter (int channels, double sampleRate, bool dualMono);
    ~LoudnessMeter();
    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    // False when libebur128 refused the format (a sample rate it cannot filter).
    bool isReady() const;
    // Adds the first `length` samples of every channel.
    void add (const juce::AudioBuffer<float>& buffer, int length) { add (buffer, 0, length); }
    // Adds `length` samples of every channel from `start` on. A sample that is
    // not finite is measured as the finite one before it on its channel: a
    // stand-in that adds no step, which would read as a true peak of its own.
    void add (const juce::AudioBuffer<float>& buffer, int start, int length);
    LoudnessFigures figures() const;

private:
    struct State; // libebur128's handle, kept out of this header
    std::unique_ptr<State> state;
    int channels;
    std::vector<float> interleaved; // libebur128 takes interleaved frames
    std::vector<float> lastFinite;  // per channel, the stand-in for samples that are not
};

// The one constant gain that brings a programme to `targetLufs`, lowered when
// its true peak would otherwise pass `ceilingDbtp`.
struct NormalisationGain
{
    double gainDb = 0.0;
    bool limitedByCeiling = false; // the ceiling kept the programme below the target
    bool noLoudness = false;       // nothing to measure: gain left at 1
};

NormalisationGain normalisationGain (const LoudnessFigures& measured, double targetLufs, double ceilingDbtp);
