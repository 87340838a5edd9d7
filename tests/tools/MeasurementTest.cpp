// The measuring tool's figures against references worked out here, in double
// precision, from the formulas of the filters and the compressor and from the
// built-in room response itself.
#include "StaticCurve.h"
#include "SweepResponse.h"
#include "TimeResponse.h"

#include <FeroluneData.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr double rate = MeasuredProcessor::defaultRate;
constexpr double pi = 3.14159265358979323846;

// Digital Butterworth magnitudes (bilinear transform, prewarped at the corner).
double highPassDb (double f, double cornerHz, int order)
{
    const auto w = std::tan (pi * cornerHz / rate) / std::tan (pi * f / rate);
    return -10.0 * std::log10 (1.0 + std::pow (w, 2.0 * order));
}

// A high shelf: unity at DC, `gainDb` at Nyquist, half the gain in dB at the corner.
double highShelfDb (double f, double cornerHz, int order, double gainDb)
{
    const auto w2n = std::pow (std::tan (pi * cornerHz / rate) / std::tan (pi * f / rate), 2.0 * order);
    const auto g = std::pow (10.0, gainDb / 20.0);
    return 10.0 * std::log10 ((w2n + g) / (w2n + 1.0 / g));
}

// INIT: the 70 Hz tenth-order input high-pass and the +6 dB second-order shelf above 633 Hz.
double initResponseDb (double f) { return highPassDb (f, 70.0, 10) + highShelfDb (f, 633.0, 2, 6.0); }

// Gain reduction of a soft-knee compressor for a level L (dB).
double kneeReductionDb (double level, double threshold, double slope, double knee)
{
    const auto over = level - threshold;
    if (over <= -knee / 2.0)
        return 0.0;
    if (over >= knee / 2.0)
        return over * (1.0 - slope);
    return (over + knee / 2.0) * (over + knee / 2.0) * (1.0 - slope) / (2.0 * knee);
}

// RT60 of the built-in room response when played at `playbackRate` (the
// reverb plays its samples at the host rate): Schroeder's backward integral
// of both channels' energy, a least-squares line from -5 to -25 dB.
double builtInDecaySeconds (double playbackRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
        new juce::MemoryInputStream (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize, false), true));
    if (reader == nullptr)
        return 0.0;
    juce::AudioBuffer<float> room ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&room, 0, room.getNumSamples(), 0, true, true);

    std::vector<double> remaining ((size_t) room.getNumSamples() + 1, 0.0);
    for (int i = room.getNumSamples() - 1; i >= 0; --i)
    {
        remaining[(size_t) i] = remaining[(size_t) i + 1];
        for (int ch = 0; ch < room.getNumChannels(); ++ch)
            remaining[(size_t) i] += (double) room.getSample (ch, i) * room.getSample (ch, i);
    }
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < room.getNumSamples(); ++i)
    {
        const auto db = 10.0 * std::log10 (remaining[(size_t) i] / remaining[0]);
        if (db > -5.0 || db < -25.0)
            continue;
        const auto t = i / playbackRate;
        n += 1;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
    }
    return -60.0 * (n * sxx - sx * sx) / (n * sxy - sx * sy);
}
} // namespace

TEST (Measurement, InitSweepResponseIsTheHighPassTimesTheShelf)
{
    SweepOptions sweep;
    sweep.seconds = 1.0;
    sweep.tailSeconds = 0.4;
    const auto measured = measureSweepResponse ({}, logFrequencies (40.0, 16000.0, 6), sweep);
    ASSERT_GT (measured.size(), 50u);
    for (auto point : measured)
        EXPECT_NEAR (point.gainDb, initResponseDb (point.frequencyHz), 0.2) << point.frequencyHz << " Hz";
}

TEST (Measurement, PowerZeroStaticCurveFollowsTheCompressorKnee)
{
    ToneOptions tone;
    tone.settleSeconds = 0.6; // six attack time constants per level step
    tone.measureSeconds = 0.1;
    const auto curve = measureStaticCurve ({ { (int) powerIndex, 0.0f } }, levelSteps (-60.0, 0.0, 3.0), tone);
    ASSERT_EQ (curve.size(), 21u);

    // At 1 kHz the input high-pass passes the tone whole; the compressor sees
    // its block RMS (3.01 dB below the peak), threshold -10 dB, ratio 10:1,
    // 2 dB knee, no make-up at Power 0; the shelf then lifts it, and the output
    // limiter (threshold 0 dB RMS, 5 dB knee) stays below its knee.
    const auto eq = initResponseDb (1000.0);
    for (auto point : curve)
    {
        const auto rms = point.inputDbfs + highPassDb (1000.0, 70.0, 10) - 10.0 * std::log10 (2.0);
        const auto expected = point.inputDbfs - kneeReductionDb (rms, -10.0, 0.1, 2.0) + eq;
        EXPECT_NEAR (point.outputDbfs, expected, 0.3) << point.inputDbfs << " dBFS";
    }
    // The curve bends: 6.3 dB of reduction at full scale.
    EXPECT_NEAR (curve.back().inputDbfs + eq - curve.back().outputDbfs, 6.29, 0.3);
}

TEST (Measurement, ReverbDecayTimeIsTheBuiltInResponsesOwn)
{
    const auto seconds = 1.6; // the response lasts 1.375 s at 48 kHz
    const auto room = reverbPart (measureImpulseResponse ({ { (int) reverbIndex, 1.0f } }, seconds), measureImpulseResponse ({}, seconds), rate);
    const auto measured = decayTimeSeconds (energyDecayDb (room), rate);
    const auto expected = builtInDecaySeconds (rate);
    EXPECT_GT (expected, 1.0);
    EXPECT_NEAR (measured / expected, 1.0, 0.05) << measured << " s against " << expected << " s";
}
