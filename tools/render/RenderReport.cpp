/*
 * Builds the JSON report of a batch render and writes it to disk. reportText turns each
 * FileOutcome into one record and counts the outcomes by status. Helpers round the figures and
 * turn missing values into null. writeReport writes the text to a hidden temporary file and
 * replaces the target only when that write succeeded.
 */
#include "RenderReport.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
// Figures go out rounded to 0.01 (dB, LU, seconds); JSON has no infinity, so
// missing figures are null.
juce::var rounded (double value, int decimals = 2)
{
    // Rounds half away from zero at the given number of decimals: 3.14159 with 2 gives
    // round(314.159) / 100 = 3.14.
    const auto scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}

juce::var optionalFigure (const std::optional<double>& value)
{
    return value ? rounded (*value) : juce::var();
}

juce::var decibels (float linear)
{
    // Zero or negative linear levels, as for silence, become null rather than a floor value; 0.5
    // gives about -6.02.
    return linear > 0.0f ? rounded (juce::Decibels::gainToDecibels ((double) linear, -1000.0)) : juce::var();
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The var returned below holds the object through its reference count.
    auto* o = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        o->setProperty (name, value);
    return o;
}

juce::var levels (float peak, float rms, juce::int64 nonFinite, const LoudnessFigures& loudness)
{
    return object ({ { "integrated_lufs", optionalFigure (loudness.integratedLufs) },
                     { "loudness_range_lu", optionalFigure (loudness.rangeLu) },
                     { "true_peak_dbtp", optionalFigure (loudness.truePeakDbtp) },
                     { "sample_peak_dbfs", decibels (peak) },
                     { "rms_dbfs", decibels (rms) },
                     { "non_finite_samples", nonFinite } });
}

juce::var pathOrNull (const juce::File& file)
{
    // An empty path, the default juce::File, becomes null.
    return file == juce::File() ? juce::var() : juce::var (file.getFullPathName());
}

juce::var settings (const RenderOptions& options)
{
    // Listed in the order of the --set parameter indices, so each settings index maps to its ID. A
    // repeated ID keeps its last value, since setProperty replaces it.
    static const char* const ids[] = { "PW", "FK", "FT", "DB", "RV", "DL", "CL", "DS", "GN", "IG", "OG" };
    auto* set = new juce::DynamicObject();
    for (auto [index, value] : options.settings)
        set->setProperty (ids[index], (double) value);

    // The loudness-stage settings are null without a loudness target, because they have no effect
    // then.
    return object ({ { "preset", options.preset.isEmpty() ? juce::var() : juce::var (options.preset) },
                     { "state_file", pathOrNull (options.stateFile) },
                     { "set", juce::var (set) },
                     { "bypass", options.bypass },
                     { "block_size", options.blockSize },
                     { "format", options.floatOutput ? "float32" : "pcm24" },
                     { "loudness_target_lufs", options.loudnessTarget ? juce::var (*options.loudnessTarget) : juce::var() },
                     { "true_peak_ceiling_dbtp", options.loudnessTarget ? juce::var (options.truePeakCeiling) : juce::var() },
                     { "limiter", options.loudnessTarget ? juce::var (options.limiter) : juce::var() },
                     { "ceiling_dbtp", options.outputCeiling ? juce::var (*options.outputCeiling) : juce::var() },
                     { "match", options.match },
                     { "ride_target_lufs", options.rideTarget ? juce::var (*options.rideTarget) : juce::var() },
                     { "dual_mono", options.dualMono } });
}

// A loudness stage's gain over the file: null while it was off.
juce::var lowest (bool on, const GainRange& range)
{
    // Null when the stage was off or recorded no gain.
    return on && ! range.empty ? rounded (range.lowestDb) : juce::var();
}

juce::var highest (bool on, const GainRange& range)
{
    return on && ! range.empty ? rounded (range.highestDb) : juce::var();
}

juce::var matchRecord (const RenderSummary& s)
{
    return object ({ { "on", s.matchOn },
                     { "gain_min_db", lowest (s.matchOn, s.matchGain) },
                     { "gain_max_db", highest (s.matchOn, s.matchGain) } });
}

juce::var rideRecord (const RenderSummary& s)
{
    // RIDE counts as on whenever the summary holds a ride target.
    const auto on = s.rideTargetLufs.has_value();
    return object ({ { "on", on },
                     { "target_lufs", on ? rounded (*s.rideTargetLufs) : juce::var() },
                     { "gain_min_db", lowest (on, s.rideGain) },
                     { "gain_max_db", highest (on, s.rideGain) } });
}

juce::var record (const RenderOptions& options, const FileOutcome& outcome)
{
    const auto& s = outcome.summary;
    const bool ok = outcome.status == FileOutcome::Status::ok;
    // Failed, skipped and interrupted files keep their paths, status, error and settings, but
    // every measured figure becomes null.
    const auto whenOk = [ok] (juce::var value) { return ok ? value : juce::var(); };

    juce::var gain, reached, reduction;
    // Normalisation figures appear only for a finished file that went through the loudness stage;
    // otherwise all three stay null.
    if (ok && s.normalisation)
    {
        gain = rounded (s.normalisation->gain.gainDb);
        reached = s.normalisation->targetReached;
        reduction = optionalFigure (s.normalisation->limiterReductionDb);
    }

    // An empty input path marks the built-in demo vocal.
    return object ({ { "input", outcome.job.input == juce::File() ? juce::var ("(built-in demo vocal)") : juce::var (outcome.job.input.getFullPathName()) },
                     { "output", outcome.job.output.getFullPathName() },
                     { "status", statusName (outcome.status) },
                     { "error", outcome.error.isEmpty() ? juce::var() : juce::var (outcome.error) },
                     { "duration_s", whenOk (rounded (s.inputSeconds, 3)) },
                     { "output_duration_s", whenOk (rounded (s.outputSeconds, 3)) },
                     { "sample_rate_hz", whenOk (s.sampleRate) },
                     { "channels", whenOk (s.channels) },
                     { "real_time_factor", whenOk (rounded (s.realTimeFactor, 1)) },
                     { "settings", settings (options) },
                     { "ceiling_dbtp", whenOk (optionalFigure (s.outputCeilingDbtp)) },
                     { "match", whenOk (matchRecord (s)) },
                     { "ride", whenOk (rideRecord (s)) },
                     { "preroll_s", whenOk (optionalFigure (s.prerollSeconds)) },
                     { "input_levels", whenOk (levels (s.peakIn, s.rmsIn, s.nonFiniteIn, s.loudnessIn)) },
                     { "output_levels", whenOk (levels (s.peakOut, s.rmsOut, s.nonFiniteOut, s.loudnessOut)) },
                     { "gain_db", gain },
                     { "limiter_gain_reduction_db", reduction },
                     { "target_reached", reached },
                     { "clipped", whenOk (s.clipped) } });
}
} // namespace

// Gives the report's name for each status; a value outside the four listed reads as "failed".
const char* statusName (FileOutcome::Status status)
{
    switch (status)
    {
        case FileOutcome::Status::ok: return "ok";
        case FileOutcome::Status::failed: return "failed";
        case FileOutcome::Status::skipped: return "skipped";
        case FileOutcome::Status::interrupted: return "interrupted";
    }
    return "failed";
}

juce::String reportText (const RenderOptions& options, const std::vector<FileOutcome>& outcomes, int exitStatus)
{
    juce::Array<juce::var> files;
    // Indexed by each status's integer value, so the four statuses must keep the values 0 to 3.
    int counts[4] {};
    for (const auto& outcome : outcomes)
    {
        files.add (record (options, outcome));
        ++counts[(int) outcome.status];
    }

    const auto root = object ({ { "tool", "ferolune-render" },
                                { "version", juce::String (FEROLUNE_VERSION) },
                                { "files", files },
                                { "counts", object ({ { "total", (int) outcomes.size() },
                                                      { "ok", counts[(int) FileOutcome::Status::ok] },
                                                      { "failed", counts[(int) FileOutcome::Status::failed] },
                                                      { "skipped", counts[(int) FileOutcome::Status::skipped] },
                                                      { "interrupted", counts[(int) FileOutcome::Status::interrupted] } }) },
                                { "exit_status", exitStatus } });
    // The trailing newline ends the report as a text file.
    return juce::JSON::toString (root) + "\n";
}

// Returns an empty string on success, or otherwise a message naming the file.
juce::String writeReport (const juce::File& file, const RenderOptions& options, const std::vector<FileOutcome>& outcomes, int exitStatus)
{
    // The hidden temporary file sits beside the target. If either step fails, the target keeps its
    // earlier contents, and the temporary file is deleted when it goes out of scope.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    // Written with no byte-order mark and with "\n" line endings.
    if (! temporary.getFile().replaceWithText (reportText (options, outcomes, exitStatus), false, false, "\n")
        || ! temporary.overwriteTargetFileWithTemporary())
        return "cannot write the report " + file.getFullPathName();
    return {};
}
