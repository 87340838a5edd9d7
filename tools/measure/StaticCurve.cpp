/*
 * Makes evenly spaced test levels and measures a processor's steady-state output level for a sine
 * at each. One processor keeps its state from level to level, and the tone's phase carries on
 * across them. Each level fills a settle-plus-measure buffer; only the measure part is read, as
 * RMS over both channels converted to the peak level of an equivalent sine.
 */
#include "StaticCurve.h"

#include <cmath>

std::vector<double> levelSteps (double lowDbfs, double highDbfs, double stepDb)
{
    std::vector<double> levels;
    // Rounding the step count lets a span that is not a whole number of steps end near highDbfs;
    // -60 to 0 in 6 dB steps gives 11 levels.
    const auto steps = (int) std::lround ((highDbfs - lowDbfs) / stepDb);
    for (int i = 0; i <= steps; ++i)
        levels.push_back (lowDbfs + i * stepDb);
    return levels;
}

std::vector<CurvePoint> measureStaticCurve (const Settings& settings, const std::vector<double>& levelsDbfs, const ToneOptions& options)
{
    MeasuredProcessor measured (settings);
    const auto rate = measured.rate();
    const auto settle = (int) std::lround (options.settleSeconds * rate);
    const auto window = (int) std::lround (options.measureSeconds * rate);
    const auto step = juce::MathConstants<double>::twoPi * options.frequencyHz / rate;

    juce::AudioBuffer<float> audio (2, settle + window);
    std::vector<CurvePoint> curve;
    // Runs across all levels, so each level's tone continues the previous one without a phase
    // jump.
    long long sample = 0;
    for (auto level : levelsDbfs)
    {
        const auto amplitude = std::pow (10.0, level / 20.0);
        for (int i = 0; i < audio.getNumSamples(); ++i, ++sample)
        {
            // The phase from the sample count, so that it stays exact however long the run.
            const auto x = (float) (amplitude * std::sin (step * (double) sample));
            audio.setSample (0, i, x);
            audio.setSample (1, i, x);
        }
        measured.process (audio);

        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = settle; i < settle + window; ++i)
                sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
        // Mean square over both channels' window samples, 2 × window values in all.
        const auto rms = std::sqrt (sum / (2.0 * window));
        // A full-scale sine has RMS 0.707, and × √2 gives 1, that is 0 dBFS, matching the input's
        // peak convention.
        curve.push_back ({ level, 20.0 * std::log10 (rms * std::sqrt (2.0)) });
    }
    return curve;
}
