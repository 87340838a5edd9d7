/*
 * Runs a MeasurementPlan as five steps in a fixed order: frequency responses, static curves, time
 * responses, preset loudness and the RIDE take. Each step measures through the measuring helpers
 * and writes one or more CSV files into one folder through a shared Output. The plan's vectors
 * choose which macros, values, levels and presets are covered. The first step that returns an
 * error text stops the run, and files already written stay. full() and quick() build the two stock
 * plans.
 */
#include "MeasurementPlan.h"

#include "CsvTable.h"
#include "OfflineRenderer.h"
#include "PresetLoudness.h"
#include "TimeResponse.h"

#include <cmath>
#include <iostream>

namespace
{
// The bounds of the frequency grid for the sweep responses, passed to logFrequencies together with
// pointsPerOctave.
constexpr double lowestHz = 20.0, highestHz = 20000.0;

// The short names the CSV files and the plots use for the macros.
juce::String macroName (int index)
{
    static const char* names[] = { "power", "focus", "fat", "doubler", "reverb", "delay", "clarity", "de_ess" };
    // Looked up by host index, so the array must list the macros in host-index order. An index
    // outside 0 to 7 gives "unknown" rather than reading past the array.
    return index >= 0 && index < 8 ? names[index] : "unknown";
}

// These three get the plan's fractional-octave smoothing in writeResponses, and every other macro
// gets none.
bool isTimeEffect (int index) { return index == doublerIndex || index == reverbIndex || index == delayIndex; }

// Gender moves the input high-pass and two of Clarity's cuts: Clarity is
// measured in both positions, the others with Gender off.
std::vector<bool> gendersFor (int index)
{
    if (index == clarityIndex)
        return { false, true };
    return { false };
}

struct Output
{
    juce::String write (const CsvTable& table, const juce::String& name)
    {
        // Returns an error text naming the full path, or an empty string on success. The "wrote"
        // line goes to stderr only when verbose.
        if (! table.writeTo (folder.getChildFile (name)))
            return "cannot write " + folder.getChildFile (name).getFullPathName();
        if (verbose)
            std::cerr << "wrote " << folder.getChildFile (name).getFullPathName() << std::endl;
        return {};
    }

    juce::File folder;
    bool verbose;
};

juce::String writeResponses (const MeasurementPlan& plan, Output& output)
{
    CsvTable table ({ "macro", "gender", "value", "frequency_hz", "gain_db" });
    const auto frequencies = logFrequencies (lowestHz, highestHz, plan.pointsPerOctave);
    // There is one row per macro, gender, value and frequency. In the full plan the 8 macros, with
    // Clarity taken twice, give 9 combinations; at 5 values that makes 45 sweeps.
    for (auto macro : plan.macros)
        for (bool gender : gendersFor (macro))
            for (auto value : plan.macroValues)
            {
                // The plan's sweep options are copied, so the smoothing can differ per macro
                // without changing the plan.
                auto sweep = plan.sweep;
                sweep.smoothingOctaves = isTimeEffect (macro) ? plan.timeEffectSmoothingOctaves : 0.0;
                // Gender is set explicitly each time. Every parameter not listed stays at plain 0.
                const Settings settings { { macro, value }, { (int) genderIndex, gender ? 1.0f : 0.0f } };
                for (auto point : measureSweepResponse (settings, frequencies, sweep))
                    table.addRow ({ macroName (macro), gender ? "1" : "0", CsvTable::number (value, 2),
                                    CsvTable::number (point.frequencyHz, 3), CsvTable::number (point.gainDb) });
            }
    return output.write (table, "responses.csv");
}

juce::String writeStaticCurves (const MeasurementPlan& plan, Output& output)
{
    // Input levels from -60 to 0 dBFS, spaced by the plan's levelStepDb.
    const auto levels = levelSteps (-60.0, 0.0, plan.levelStepDb);
    CsvTable curves ({ "curve", "value", "input_dbfs", "output_dbfs" });
    const auto addCurve = [&] (const char* name, float value, const std::vector<CurvePoint>& points) {
        for (auto point : points)
            curves.addRow ({ name, CsvTable::number (value, 2), CsvTable::number (point.inputDbfs, 2), CsvTable::number (point.outputDbfs) });
    };

    // Power and output gain are each measured with only that parameter set. Output gain values are
    // in dB, as in the plan's outputGains, not on a 0 to 1 scale.
    for (auto value : plan.powerValues)
        addCurve ("power", value, measureStaticCurve ({ { (int) powerIndex, value } }, levels, plan.tone));
    for (auto gain : plan.outputGains)
        addCurve ("output_gain", gain, measureStaticCurve ({ { (int) outputGainIndex, gain } }, levels, plan.tone));

    // The de-esser's reduction: a 6 kHz tone with the de-esser on, against the
    // same tone with it off (De-Ess 0 switches it off).
    auto sibilant = plan.tone;
    sibilant.frequencyHz = 6000.0;
    CsvTable reduction ({ "de_ess", "input_dbfs", "gain_reduction_db" });
    // The reference has no settings, so every parameter is 0, which includes De-Ess off.
    const auto reference = measureStaticCurve ({}, levels, sibilant);
    for (auto value : plan.deEssValues)
    {
        const auto curve = measureStaticCurve ({ { (int) deEssIndex, value } }, levels, sibilant);
        // Rows pair the two curves by index, which holds because both are measured over the same
        // `levels`. A reference of -12 dBFS against -18 dBFS with the de-esser on gives a
        // reduction of 6 dB.
        for (size_t i = 0; i < curve.size(); ++i)
            reduction.addRow ({ CsvTable::number (value, 2), CsvTable::number (curve[i].inputDbfs, 2),
                                CsvTable::number (reference[i].outputDbfs - curve[i].outputDbfs) });
    }

    auto error = output.write (curves, "static_curves.csv");
    // The reduction table is written only if the curves table was written.
    return error.isNotEmpty() ? error : output.write (reduction, "de_ess_reduction.csv");
}

juce::String writeEnvelope (const char* name, int macro, double seconds, double windowSeconds,
                            std::vector<Tap> (*tapsOf) (Processor&), Output& output)
{
    // The one macro runs at full value 1, and every other parameter is 0.
    MeasuredProcessor measured ({ { macro, 1.0f } });
    const auto response = measureImpulseResponse (measured, seconds);
    // The window in samples is rounded and at least 1. At 48 kHz, 0.002 s gives 96 samples and
    // 0.0002 s gives 10.
    const auto window = juce::jmax (1, (int) std::lround (windowSeconds * measured.rate()));
    const auto envelope = envelopeDb (response, window);
    CsvTable table ({ "time_s", "level_db" });
    for (size_t i = 0; i < envelope.size(); ++i)
        table.addRow ({ CsvTable::number ((double) i * window / measured.rate(), 5), CsvTable::number (juce::jmax (envelope[i], -150.0), 2) });

    CsvTable taps ({ "time_s", "gain_db" });
    // The taps are read from the same processor after its impulse response has been measured,
    // through the function passed in.
    for (auto tap : tapsOf (measured.processor()))
        taps.addRow ({ CsvTable::number (tap.seconds, 5), CsvTable::number (tap.gainDb, 2) });

    auto error = output.write (table, juce::String (name) + "_envelope.csv");
    return error.isNotEmpty() ? error : output.write (taps, juce::String (name) + "_taps.csv");
}

juce::String writeTimeResponses (const MeasurementPlan& plan, Output& output)
{
    const auto rate = MeasuredProcessor::defaultRate;
    // The reverb response and the all-zero response have the same length. reverbPart takes both,
    // and its timing uses the default rate.
    const auto room = reverbPart (measureImpulseResponse ({ { (int) reverbIndex, 1.0f } }, plan.reverbSeconds),
                                  measureImpulseResponse ({}, plan.reverbSeconds), rate);
    const auto decay = energyDecayDb (room);
    CsvTable curve ({ "time_s", "decay_db" });
    // At 48 kHz this is 96 samples between written points.
    const auto step = (int) (0.002 * rate); // one point every 2 ms
    for (size_t i = 0; i < decay.size(); i += (size_t) step)
        curve.addRow ({ CsvTable::number ((double) i / rate, 4), CsvTable::number (juce::jmax (decay[i], -150.0), 2) });
    CsvTable summary ({ "rt60_s" });
    summary.addRow ({ CsvTable::number (decayTimeSeconds (decay, rate), 3) });

    // The braced list evaluates every write and measurement before any error is checked. Echo and
    // doubler are therefore measured even when a reverb file fails, and the first error in list
    // order is returned.
    for (auto error : { output.write (curve, "reverb_decay.csv"), output.write (summary, "reverb_rt60.csv"),
                        writeEnvelope ("echo", delayIndex, plan.echoSeconds, 0.002, echoTaps, output),
                        writeEnvelope ("doubler", doublerIndex, plan.doublerSeconds, 0.0002, doublerTaps, output) })
        if (error.isNotEmpty())
            return error;
    return {};
}

juce::String writePresets (const MeasurementPlan& plan, Output& output)
{
    CsvTable table ({ "preset", "integrated_lufs", "true_peak_dbtp", "ceiling_dbtp", "integrated_lufs_with_ceiling",
                      "true_peak_dbtp_with_ceiling", "integrated_lufs_with_match", "integrated_lufs_with_match_from_start",
                      "input_lufs" });
    for (const auto& levels : measurePresetLevels (plan.presets))
        table.addRow ({ "\"" + levels.preset + "\"", CsvTable::number (levels.integratedLufs, 2), CsvTable::number (levels.truePeakDbtp, 2),
                        CsvTable::number (levels.ceilingDbtp, 2), CsvTable::number (levels.integratedLufsWithCeiling, 2),
                        CsvTable::number (levels.truePeakDbtpWithCeiling, 2), CsvTable::number (levels.integratedLufsWithMatch, 2),
                        CsvTable::number (levels.integratedLufsWithMatchFromStart, 2), CsvTable::number (levels.inputLufs, 2) });
    return output.write (table, "presets.csv");
}

// A value for the CSV: empty where the loudness is -inf (silence).
std::optional<double> finite (double value)
{
    // std::isfinite rejects both infinities and NaN.
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

juce::String writeRide (const MeasurementPlan& plan, Output& output)
{
    const auto curves = measureRideTake (plan.ride);
    // An empty time axis is the only sign that the take could not be measured.
    if (curves.seconds.empty())
        return "cannot measure RIDE on the demo vocal through '" + plan.ride.preset + "'";

    CsvTable phrases ({ "preset", "target_lufs", "start_s", "end_s", "input_lufs" });
    for (const auto& phrase : curves.phrases)
        phrases.addRow ({ "\"" + plan.ride.preset + "\"", CsvTable::number (plan.ride.targetLufs, 1), CsvTable::number (phrase.startSeconds, 2),
                          CsvTable::number (phrase.endSeconds, 2), CsvTable::number (phrase.inputLufs, 1) });

    CsvTable table ({ "time_s", "input_lufs", "ride_off_lufs", "ride_on_lufs", "ride_gain_db" });
    for (size_t i = 0; i < curves.seconds.size(); ++i)
        table.addRow ({ CsvTable::number (curves.seconds[i], 2), CsvTable::number (finite (curves.input[i]), 2),
                        CsvTable::number (finite (curves.rideOff[i]), 2), CsvTable::number (finite (curves.rideOn[i]), 2),
                        CsvTable::number (curves.rideGainDb[i], 2) });

    auto error = output.write (phrases, "ride_phrases.csv");
    // ride.csv is written only after ride_phrases.csv succeeded.
    return error.isNotEmpty() ? error : output.write (table, "ride.csv");
}
} // namespace

// Every macro at five evenly spaced values and every factory preset. All other fields keep the
// defaults from the header.
MeasurementPlan MeasurementPlan::full()
{
    MeasurementPlan plan;
    plan.macros = { powerIndex, focusIndex, fatIndex, doublerIndex, reverbIndex, delayIndex, clarityIndex, deEssIndex };
    plan.macroValues = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    plan.presets = factoryPresetNames();
    return plan;
}

MeasurementPlan MeasurementPlan::quick()
{
    // Shortens every signal and coarsens the grids so that the whole pipeline runs in a fraction
    // of the full time.
    MeasurementPlan plan;
    plan.macros = { focusIndex };
    plan.macroValues = { 0.0f, 0.5f, 1.0f };
    plan.sweep.seconds = 0.5;
    plan.sweep.tailSeconds = 0.3;
    plan.pointsPerOctave = 6;
    plan.powerValues = { 0.0f, 1.0f };
    plan.deEssValues = { 1.0f };
    plan.outputGains = { 0.0f };
    plan.levelStepDb = 20.0;
    plan.tone.settleSeconds = 0.5;
    plan.tone.measureSeconds = 0.1;
    plan.reverbSeconds = 1.6;
    plan.echoSeconds = 1.0;
    const auto presets = factoryPresetNames();
    // Takes the first and the last factory preset; with a single preset the same name appears
    // twice.
    plan.presets = juce::StringArray (presets[0], presets[presets.size() - 1]);
    return plan;
}

juce::String runMeasurements (const MeasurementPlan& plan, const juce::File& folder, bool verbose)
{
    if (! folder.createDirectory())
        return "cannot create " + folder.getFullPathName();
    Output output { folder, verbose };
    // The steps run in this order, and the first non-empty error ends the run.
    for (auto step : { writeResponses, writeStaticCurves, writeTimeResponses, writePresets, writeRide })
        if (auto error = step (plan, output); error.isNotEmpty())
            return error;
    return {};
}
