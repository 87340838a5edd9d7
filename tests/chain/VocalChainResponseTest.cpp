#include "Levels.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// A prepared processor at the INIT preset (every macro 0, Gender off) with
// the given macros raised, run on silence until the gliding filters have
// reached their settings.
struct Vocal : ProcessorHarness
{
    explicit Vocal (std::initializer_list<std::pair<size_t, float>> macros = {}, bool settle = true) : ProcessorHarness (rate, block)
    {
        for (int i = 0; i < 8; ++i)
            parameter (i).setValue (0.0f);
        for (auto [index, value] : macros)
            parameter ((int) index).setValue (value);
        if (! settle)
            return;
        juce::AudioBuffer<float> silence (2, (int) rate);
        silence.clear();
        run (silence);
    }

    void run (juce::AudioBuffer<float>& audio)
    {
        for (int start = 0; start < audio.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, juce::jmin (block, audio.getNumSamples() - start));
            process (view);
        }
    }

    juce::AudioBuffer<float> impulseResponse (double seconds)
    {
        auto audio = TestSignals::impulse (2, (int) (seconds * rate), 0, 0.5f);
        run (audio);
        return audio;
    }
};

double energy (const juce::AudioBuffer<float>& audio, int channel, double from, double to)
{
    return Levels::energy (audio, channel, (int) (from * rate), juce::jmin (audio.getNumSamples(), (int) (to * rate)));
}

double energyBoth (const juce::AudioBuffer<float>& audio, double from, double to)
{
    return energy (audio, 0, from, to) + energy (audio, 1, from, to);
}

double decibels (double energyRatio) { return Levels::powerToDb (energyRatio); }

// Bilinear-transform Butterworth magnitudes, from the analog prototypes.
double highPassGain (double f, double cutoff, int order)
{
    const auto w = std::tan (juce::MathConstants<double>::pi * cutoff / rate) / std::tan (juce::MathConstants<double>::pi * f / rate);
    return 1.0 / std::sqrt (1.0 + std::pow (w, 2.0 * order));
}

double highShelfGain (double f, double cutoff, int order, double gainDb)
{
    const auto w = std::tan (juce::MathConstants<double>::pi * cutoff / rate) / std::tan (juce::MathConstants<double>::pi * f / rate);
    const auto g2n = std::pow (10.0, gainDb / 20.0); // G^(2n)
    const auto w2n = std::pow (w, 2.0 * order);
    return std::sqrt ((w2n + g2n) / (w2n + 1.0 / g2n));
}
} // namespace

TEST (VocalChainResponse, InitPresetIsTheHighPassAndAirShelfOnly)
{
    for (double f : { 30.0, 60.0, 100.0, 250.0, 633.0, 1000.0, 3000.0, 8000.0, 15000.0 })
    {
        Vocal v;
        const auto amplitude = std::pow (10.0, -40.0 / 20.0);
        juce::AudioBuffer<float> audio (2, (int) (0.6 * rate));
        TestSignals::fillSinePrecise (audio, f, rate, amplitude);
        v.run (audio);

        const auto measured = decibels (energy (audio, 0, 0.3, 0.6) / (0.3 * rate * amplitude * amplitude / 2.0));
        const auto expected = 20.0 * std::log10 (highPassGain (f, 70.0, 10) * highShelfGain (f, 633.0, 2, 6.0));
        EXPECT_NEAR (measured, expected, 0.1) << f << " Hz";
    }
}

TEST (VocalChainResponse, AllTimeEffectsOffLeaveNoTail)
{
    Vocal v;
    const auto out = v.impulseResponse (2.0);
    EXPECT_LT (energyBoth (out, 0.2, 2.0), 1e-12 * energyBoth (out, 0.0, 0.2));
}

TEST (VocalChainResponse, DelayGivesSixEchoesWithTheirGainsAndPans)
{
    Vocal v ({ { delayIndex, 1.0f } });
    const auto out = v.impulseResponse (1.0);

    const double times[] = { 0.25, 0.375, 0.5, 0.625, 0.75, 0.875 };
    const double pans[] = { -0.14, 0.14, 0.1, -0.1, 0.0, 0.0 };
    const auto gap = energyBoth (out, 0.1, 0.24);
    double echo[6];
    for (int i = 0; i < 6; ++i)
    {
        echo[i] = energyBoth (out, times[i] - 0.002, times[i] + 0.06);
        EXPECT_GT (echo[i], 1e3 * gap) << times[i];
        const auto left = energy (out, 0, times[i] - 0.002, times[i] + 0.06);
        const auto right = energy (out, 1, times[i] - 0.002, times[i] + 0.06);
        if (pans[i] < 0.0)
            EXPECT_GT (left, right * 1.1) << times[i];
        else if (pans[i] > 0.0)
            EXPECT_GT (right, left * 1.1) << times[i];
        else
            EXPECT_NEAR (left / right, 1.0, 0.01) << times[i];
    }

    // Same low-pass (1500 Hz), both panned right (full right gain): -10 dB against -16 dB.
    EXPECT_NEAR (decibels (energy (out, 1, 0.373, 0.435) / energy (out, 1, 0.498, 0.56)), 6.0, 0.3);
}

TEST (VocalChainResponse, DoublerPutsEnergyAtItsFourTapTimes)
{
    // Right after preparation every detuning head still reads close behind the
    // writer (the shifters' heads drift by up to 100 ms later on), so the taps
    // sound at their own times.
    Vocal v ({ { doublerIndex, 1.0f } }, false), dry ({}, false);
    const auto out = v.impulseResponse (0.1);
    const auto dryOut = dry.impulseResponse (0.1);

    // Peaks near each tap time, quiet in between.
    for (double t : { 0.0094, 0.016, 0.021, 0.0237 })
        EXPECT_GT (energyBoth (out, t - 0.0004, t + 0.0012), 20.0 * energyBoth (out, 0.0115, 0.0127)) << t;
    // After the last tap only the input high-pass's own ringing (70 Hz, 10th
    // order, the same with the doubler off) carried by the taps is left: no
    // tap sounds later (one would bring a good part of the impulse's energy).
    EXPECT_LT (energyBoth (out, 0.035, 0.1), 1e-6 * energyBoth (out, 0.0, 0.035) + 10.0 * energyBoth (dryOut, 0.035, 0.1));
}

TEST (VocalChainResponse, ReverbTailLastsTheResponseLength)
{
    Vocal v ({ { reverbIndex, 1.0f } });
    const auto out = v.impulseResponse (2.0);
    const auto body = energyBoth (out, 0.05, 0.5);
    EXPECT_GT (energyBoth (out, 1.2, 1.37), 1e-14);
    EXPECT_GT (body, 1e4 * energyBoth (out, 1.2, 1.37));
    EXPECT_LT (energyBoth (out, 1.45, 2.0), 1e-20 + 1e-12 * body);
}
