/*
 * Builds a test take from the demo vocal and measures it through one factory preset twice, once as
 * loaded and once with a RIDE target set. The take is a row of pieces of the vocal, placed at
 * planned times and each scaled to its planned integrated loudness. Momentary loudness of the take
 * and of both outputs is sampled every 100 ms, next to the RIDE gain recorded after each processed
 * block. makeTake fills the phrase list the curves carry. Empty curves come back when the voice is
 * shorter than a piece, a plan list is empty or the preset fails to load.
 */
#include "RideTake.h"

#include "DemoVocal.h"
#include "Loudness.h"
#include "MeasuredProcessor.h"
#include "MomentaryLoudness.h"

namespace
{
// Fades at each end of a piece, so that cutting mid-word adds no click.
constexpr double fadeSeconds = 0.02;
// The momentary window's length: a value stands for the window's middle.
constexpr double momentarySeconds = 0.4;

juce::AudioBuffer<float> makeTake (const RideTakePlan& plan, const juce::AudioBuffer<float>& voice, double rate,
                                   std::vector<RideTakeCurves::Phrase>& phrases)
{
    // Rounds a time to the nearest whole sample at the run's rate.
    const auto samples = [rate] (double seconds) { return (int) std::lround (seconds * rate); };
    const auto count = (int) plan.phraseLufs.size();
    // Lead, phrases, the pauses between them and the end; with the default plan 0.5 + 4 × 3 + 3 ×
    // 1 + 2.5 = 18 s.
    const auto length = samples (plan.leadSeconds + count * plan.phraseSeconds + (count - 1) * plan.pauseSeconds + plan.endSeconds);
    juce::AudioBuffer<float> take (2, length);
    take.clear();

    const auto pieceLength = samples (plan.phraseSeconds);
    const auto fade = samples (fadeSeconds);
    for (int k = 0; k < count; ++k)
    {
        // Piece starts are reused in turn (k modulo their count). Each start is pulled back so the
        // whole piece fits in the voice; the caller's length check keeps it from going negative.
        const auto from = juce::jmin (samples (plan.pieceStarts[(size_t) k % plan.pieceStarts.size()]), voice.getNumSamples() - pieceLength);
        juce::AudioBuffer<float> piece (2, pieceLength);
        for (int ch = 0; ch < 2; ++ch)
            piece.copyFrom (ch, 0, voice, ch, from, pieceLength);
        // 20 ms ramps in and out, applied before measuring so the meter hears the piece as it will
        // sound.
        piece.applyGainRamp (0, fade, 0.0f, 1.0f);
        piece.applyGainRamp (pieceLength - fade, fade, 1.0f, 0.0f);

        LoudnessMeter meter (2, rate, false);
        meter.add (piece, pieceLength);
        // When the meter gives no integrated figure, the target itself is used, so the gain below
        // is 0 dB.
        const auto measured = meter.figures().integratedLufs.value_or (plan.phraseLufs[(size_t) k]);
        // Gain is the dB gap to the target; measured -21 LUFS with target -30 gives 10^(-9/20) ≈
        // 0.355.
        piece.applyGain ((float) std::pow (10.0, (plan.phraseLufs[(size_t) k] - measured) / 20.0));

        // Phrase k starts after the lead plus k phrase-and-pause spans; with the defaults, k = 2
        // starts at 0.5 + 2 × 4 = 8.5 s.
        const auto start = plan.leadSeconds + k * (plan.phraseSeconds + plan.pauseSeconds);
        for (int ch = 0; ch < 2; ++ch)
            take.copyFrom (ch, samples (start), piece, ch, 0, pieceLength);
        phrases.push_back ({ start, start + plan.phraseSeconds, plan.phraseLufs[(size_t) k] });
    }
    return take;
}
} // namespace

RideTakeCurves measureRideTake (const RideTakePlan& plan)
{
    double rate = MeasuredProcessor::defaultRate;
    const auto voice = demoVocalOnStereoTrack (rate);
    RideTakeCurves curves;
    // Guards the piece copy in makeTake and the modulo on pieceStarts.
    if (voice.getNumSamples() < (int) std::lround (plan.phraseSeconds * rate) || plan.phraseLufs.empty() || plan.pieceStarts.empty())
        return curves;

    const auto take = makeTake (plan, voice, rate, curves.phrases);

    auto off = take;
    MeasuredProcessor plain ({}, rate);
    // An unknown preset ends the measurement with empty curves.
    if (! plain.loadFactoryPreset (plan.preset))
        return {};
    plain.process (off);

    auto on = take;
    MeasuredProcessor ridden ({}, rate);
    ridden.loadFactoryPreset (plan.preset);
    ridden.processor().setRideTarget (plan.targetLufs);
    // RIDE's gain after each block, with the sample the block ended at.
    std::vector<std::pair<int, float>> gains;
    // Called after each block with the number of samples processed so far, so each gain is paired
    // with where its block ended.
    ridden.process (on, [&] (int done) { gains.emplace_back (done, ridden.processor().getRideGainDb()); });

    curves.input = loudnessEvery100ms (take, rate, LoudnessWindow::momentary);
    curves.rideOff = loudnessEvery100ms (off, rate, LoudnessWindow::momentary);
    curves.rideOn = loudnessEvery100ms (on, rate, LoudnessWindow::momentary);
    size_t block = 0;
    for (size_t i = 0; i < curves.input.size(); ++i)
    {
        const auto end = 0.1 * (double) (i + 1);
        // The first windows would centre before 0 s, so they are clamped to 0; i = 0 gives 0, and
        // i = 9 gives 1.0 − 0.2 = 0.8 s.
        const auto middle = juce::jmax (0.0, end - 0.5 * momentarySeconds);
        curves.seconds.push_back (middle);
        // The gain of the last block that ended by then (0 dB before the first).
        while (block < gains.size() && gains[block].first <= (int) std::lround (middle * rate))
            ++block;
        // Window middles only grow, so `block` only moves forward and the scan over gains is
        // linear overall.
        curves.rideGainDb.push_back (block == 0 ? 0.0 : (double) gains[block - 1].second);
    }
    return curves;
}
