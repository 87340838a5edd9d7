/*
 * Builds the one-line text that describe prints for a render. Small formatters each turn one group
 * of figures into a fragment, and describe joins them in a fixed order. An optional figure adds
 * its fragment only when it holds a value. The normalisation fragment chooses one of several
 * wordings from its gain flags and whether the limiter ran.
 */
#include "RenderSummary.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
juce::String decibels (float linear)
{
    // The -120 dB floor makes silence print as "-120.0 dBFS" rather than minus infinity.
    return juce::String (juce::Decibels::gainToDecibels (linear, -120.0f), 1) + " dBFS";
}

juce::String figure (const std::optional<double>& value, const char* unit)
{
    // A figure without a value prints as "-inf" with its unit, never as a number.
    return value ? juce::String (*value, 1) + " " + unit : juce::String ("-inf ") + unit;
}

juce::String loudness (const LoudnessFigures& f)
{
    const auto peak = "true peak " + figure (f.truePeakDbtp, "dBTP");
    if (! f.integratedLufs)
        return "no integrated loudness (silent or shorter than 0.4 s), " + peak;
    return figure (f.integratedLufs, "LUFS") + ", LRA " + figure (f.rangeLu, "LU") + ", " + peak;
}

// "+1.2", "-0.4", "+0.0": one decimal with its sign (never "-0.0").
juce::String signedNumber (double value)
{
    // Rounding to tenths comes first, so that a value such as -0.04 becomes -0.0, which the next
    // test can catch.
    auto tenths = std::round (value * 10.0) / 10.0;
    // Negative zero compares equal to 0.0, so this swaps it for positive zero and the sign test
    // prints "+". Example: -0.04 gives round(-0.4) = -0, then -0.0, then 0.0 and "+0.0".
    if (tenths == 0.0)
        tenths = 0.0;
    return (tenths >= 0.0 ? "+" : "") + juce::String (tenths, 1);
}

juce::String signedDb (double db)
{
    return signedNumber (db) + " dB";
}

juce::String normalisation (const RenderSummary::Normalisation& n)
{
    const auto target = juce::String (n.targetLufs, 1) + " LUFS";
    const auto ceiling = juce::String (n.ceilingDbtp, 1) + " dBTP";
    // The order of these checks matters: no loudness wins over a ceiling limit, and the limiter
    // wording is reached only when neither applies.
    if (n.gain.noLoudness)
        return "; gain left at 1: no integrated loudness to bring to " + target;
    if (n.gain.limitedByCeiling)
        return "; gain " + signedDb (n.gain.gainDb) + ": target " + target + " not reached, the true-peak ceiling "
             + ceiling + " held the gain back";
    if (! n.limiterReductionDb)
        return "; gain " + signedDb (n.gain.gainDb) + " to " + target;

    const auto limiting = ", limited to " + ceiling + " (gain reduction at most " + juce::String (*n.limiterReductionDb, 1) + " dB, "
                        + juce::String (n.passes) + (n.passes == 1 ? " pass)" : " passes)");
    if (n.targetReached)
        return "; gain " + signedDb (n.gain.gainDb) + " to " + target + limiting;
    return "; gain " + signedDb (n.gain.gainDb) + limiting + ": target " + target + " not reached";
}

juce::String gainRange (const GainRange& range)
{
    // Only the highest value carries the unit, as in "gain -1.2 to +0.5 dB".
    return range.empty ? juce::String ("no blocks") : "gain " + signedNumber (range.lowestDb) + " to " + signedDb (range.highestDb);
}

juce::String loudnessSettings (const RenderSummary& s)
{
    const auto match = s.matchOn ? "MATCH on (" + gainRange (s.matchGain) + ")" : juce::String ("MATCH off");
    const auto ride = s.rideTargetLufs ? "RIDE on at " + juce::String (*s.rideTargetLufs, 1) + " LUFS (" + gainRange (s.rideGain) + ")"
                                       : juce::String ("RIDE off");
    const auto preroll = s.prerollSeconds ? ", after " + juce::String (*s.prerollSeconds, 1) + " s of pre-roll" : juce::String();
    return "; " + match + ", " + ride + preroll;
}

juce::String nonFinite (juce::int64 count)
{
    if (count == 0)
        return {};
    return ", " + juce::String (count) + (count == 1 ? " sample" : " samples") + " not finite (left out, played as silence)";
}
} // namespace

juce::String describe (const RenderSummary& s)
{
    // The tail is output minus input length. The sample rate is cut to whole hertz, and any
    // channel count other than 1 reads as stereo.
    return juce::String (s.inputSeconds, 2) + " s of " + (s.channels == 1 ? "mono" : "stereo") + " at "
         + juce::String ((int) s.sampleRate) + " Hz (+" + juce::String (s.outputSeconds - s.inputSeconds, 2) + " s tail), "
         + juce::String (s.realTimeFactor, 1) + "x real time"
         + (s.outputCeilingDbtp ? ", plug-in ceiling " + juce::String (*s.outputCeilingDbtp, 1) + " dBTP" : juce::String())
         + loudnessSettings (s)
         + "; in: peak " + decibels (s.peakIn) + ", RMS " + decibels (s.rmsIn) + ", " + loudness (s.loudnessIn) + nonFinite (s.nonFiniteIn)
         + "; out: peak " + decibels (s.peakOut) + ", RMS " + decibels (s.rmsOut) + ", " + loudness (s.loudnessOut) + nonFinite (s.nonFiniteOut)
         + (s.normalisation ? normalisation (*s.normalisation) : juce::String())
         + (s.clipped ? "\nwarning: the output peaks above 0 dBFS, which 24-bit PCM cuts off: use --float, or lower OG" : "");
}
