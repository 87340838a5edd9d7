/*
 * Makes impulse responses of the processor and reads time-domain figures from them. It can isolate
 * the reverb's part of a response by subtracting a scaled dry-only response, and give a Schroeder
 * decay curve, an RT60 fitted to part of that curve, and a windowed energy envelope. It also lists
 * the delay taps that a prepared processor's doubler and echo hold. Energies always sum both
 * channels, and dB values are taken relative to the total or loudest energy, never to an absolute
 * level.
 */
#include "TimeResponse.h"

#include <cmath>

namespace
{
// Energy of one sample: the sum of squares over every channel.
double energyAt (const juce::AudioBuffer<float>& audio, int i)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return sum;
}

// Power is floored at 1e-300, so silence gives a very low finite dB value instead of -inf.
double toDb (double power, double reference) { return 10.0 * std::log10 (juce::jmax (power, 1e-300) / reference); }

std::vector<Tap> tapsOf (const SuperTapDelay& delay)
{
    std::vector<Tap> taps;
    for (int i = 0; i < delay.getNumTaps(); ++i)
        if (auto* tap = delay.getTap (i))
            taps.push_back ({ (double) tap->getDelayTime() * tap->getTimeUnit(), 20.0 * std::log10 ((double) tap->getGain()) });
    return taps;
}
} // namespace

juce::AudioBuffer<float> measureImpulseResponse (const Settings& settings, double seconds, float amplitude)
{
    MeasuredProcessor measured (settings);
    return measureImpulseResponse (measured, seconds, amplitude);
}

juce::AudioBuffer<float> measureImpulseResponse (MeasuredProcessor& measured, double seconds, float amplitude)
{
    // One sample of amplitude at the start of each channel, then silence for the rest of the
    // buffer.
    juce::AudioBuffer<float> audio (2, (int) std::lround (seconds * measured.rate()));
    audio.clear();
    for (int ch = 0; ch < 2; ++ch)
        audio.setSample (ch, 0, amplitude);
    measured.process (audio);
    return audio;
}

juce::AudioBuffer<float> reverbPart (const juce::AudioBuffer<float>& withReverb, const juce::AudioBuffer<float>& dryOnly, double rate,
                                     double directSeconds)
{
    // The direct window never runs past the response; 0.005 s at 48 kHz is 240 samples.
    const auto direct = juce::jmin (withReverb.getNumSamples(), (int) std::lround (directSeconds * rate));
    double cross = 0.0, dryEnergy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < direct; ++i)
        {
            cross += (double) withReverb.getSample (ch, i) * dryOnly.getSample (ch, i);
            dryEnergy += (double) dryOnly.getSample (ch, i) * dryOnly.getSample (ch, i);
        }
    // A least-squares scale fitting dryOnly to withReverb over the direct window; if withReverb is
    // 0.7 × dry there, the share is 0.7. With silent dry input the share is 0, and the whole
    // response counts as reverb.
    const auto dryShare = dryEnergy > 0.0 ? cross / dryEnergy : 0.0;

    juce::AudioBuffer<float> part (2, withReverb.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < part.getNumSamples(); ++i)
            part.setSample (ch, i, (float) (withReverb.getSample (ch, i) - dryShare * dryOnly.getSample (ch, i)));
    return part;
}

std::vector<double> energyDecayDb (const juce::AudioBuffer<float>& response)
{
    const auto length = response.getNumSamples();
    std::vector<double> remaining ((size_t) length);
    double sum = 0.0;
    // Sums energy from the end backwards, so remaining[i] is the energy from i on. sum finishes as
    // the total, so the curve starts at 0 dB and never rises.
    for (int i = length - 1; i >= 0; --i)
    {
        sum += energyAt (response, i);
        remaining[(size_t) i] = sum;
    }
    std::vector<double> decay ((size_t) length);
    for (size_t i = 0; i < decay.size(); ++i)
        decay[i] = toDb (remaining[i], sum);
    return decay;
}

double decayTimeSeconds (const std::vector<double>& decayDb, double rate, double upperDb, double lowerDb)
{
    double count = 0.0, sumT = 0.0, sumD = 0.0, sumTT = 0.0, sumTD = 0.0;
    for (size_t i = 0; i < decayDb.size(); ++i)
    {
        // Only samples inside the band from upperDb down to lowerDb enter the fit.
        if (decayDb[i] > upperDb || decayDb[i] < lowerDb)
            continue;
        const auto t = (double) i / rate, d = decayDb[i];
        count += 1.0;
        sumT += t;
        sumD += d;
        sumTT += t * t;
        sumTD += t * d;
    }
    // Ordinary least-squares slope of dB against time; a slope of -30 dB/s gives an RT60 of 60 /
    // 30 = 2 s.
    const auto slope = (count * sumTD - sumT * sumD) / (count * sumTT - sumT * sumT); // dB per second
    return -60.0 / slope;
}

std::vector<double> envelopeDb (const juce::AudioBuffer<float>& response, int windowSamples)
{
    // Windows are at least one sample, and a trailing partial window is dropped.
    const auto window = juce::jmax (1, windowSamples);
    std::vector<double> energies;
    for (int start = 0; start + window <= response.getNumSamples(); start += window)
    {
        double sum = 0.0;
        for (int i = start; i < start + window; ++i)
            sum += energyAt (response, i);
        energies.push_back (sum);
    }
    // The loudest window becomes the 0 dB reference, so every other value is at or below 0.
    double loudest = 0.0;
    for (auto e : energies)
        loudest = juce::jmax (loudest, e);
    std::vector<double> envelope;
    for (auto e : energies)
        envelope.push_back (toDb (e, loudest));
    return envelope;
}

std::vector<Tap> doublerTaps (Processor& processor)
{
    // The delay is the chain's doubler's first element; echoTaps reads the echo the same way.
    return tapsOf (processor.getChain().doubler().get<0>());
}

std::vector<Tap> echoTaps (Processor& processor)
{
    return tapsOf (processor.getChain().echo().get<0>());
}
