/*
 * Measures each named factory preset on the demo vocal in four fresh processors: as it is, with
 * the output ceiling, and with MATCH switched on from the start and after a pre-roll. Each run
 * renders the voice plus the processor's tail and reads integrated loudness and true peak from a
 * LoudnessMeter. A new MeasuredProcessor for each run keeps one run's state, such as settled
 * loudness stages, out of the next. The voice's own loudness is measured once and copied into
 * every record.
 */
#include "PresetLoudness.h"

#include "DemoVocal.h"
#include "Loudness.h"
#include "LoudnessPreroll.h"
#include "MeasuredProcessor.h"

namespace
{
// The voice played from its start, looped, for the renderer's pre-roll, then
// silence as long as the tail: the loudness stages settle as in `ferolune-render`.
void preroll (MeasuredProcessor& measured, const juce::AudioBuffer<float>& voice)
{
    const auto heard = (int) std::ceil (LoudnessPreroll::seconds * measured.rate());
    const auto tail = (int) std::ceil (measured.processor().getTailLengthSeconds() * measured.rate());
    juce::AudioBuffer<float> audio (2, heard + tail);
    audio.clear();
    // The voice is tiled from its start until `heard` samples are filled, and the last copy is cut
    // short. A 3 s voice in a 7 s pre-roll is copied at 0, 3 and 6 s, the last copy 1 s long. The
    // remaining `tail` samples stay silent.
    for (int start = 0; start < heard; start += voice.getNumSamples())
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, start, voice, ch, 0, juce::jmin (voice.getNumSamples(), heard - start));
    // The output is discarded. Only the processor's settled state carries into measureThrough.
    measured.process (audio);
}

LoudnessFigures measureThrough (MeasuredProcessor& measured, const juce::AudioBuffer<float>& voice)
{
    // The tail, rounded up to whole samples, is appended as silence so that reverb and echo tails
    // count toward the figures.
    const auto tail = (int) std::ceil (measured.processor().getTailLengthSeconds() * measured.rate());
    juce::AudioBuffer<float> audio (2, voice.getNumSamples() + tail);
    audio.clear();
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, voice, ch, 0, voice.getNumSamples());
    measured.process (audio);

    LoudnessMeter meter (2, measured.rate(), false);
    meter.add (audio, audio.getNumSamples());
    return meter.figures();
}
} // namespace

std::vector<PresetLevels> measurePresetLevels (const juce::StringArray& presets)
{
    // Stays at the default unless decoding sets it.
    double rate = MeasuredProcessor::defaultRate;
    const auto voice = demoVocalOnStereoTrack (rate);

    LoudnessMeter inputMeter (2, rate, false);
    inputMeter.add (voice, voice.getNumSamples());
    // Measured on the unprocessed voice.
    const auto inputLufs = inputMeter.figures().integratedLufs;

    std::vector<PresetLevels> levels;
    for (const auto& name : presets)
    {
        PresetLevels record;
        record.preset = name;
        record.inputLufs = inputLufs;
        MeasuredProcessor plain ({}, rate);
        // An empty voice or an unknown preset leaves every figure except inputLufs unset.
        if (voice.getNumSamples() > 0 && plain.loadFactoryPreset (name))
        {
            const auto figures = measureThrough (plain, voice);
            record.integratedLufs = figures.integratedLufs;
            record.truePeakDbtp = figures.truePeakDbtp;

            MeasuredProcessor ceiled ({}, rate);
            // The result is not checked, because the same name has just loaded into `plain`.
            ceiled.loadFactoryPreset (name);
            ceiled.processor().setOutputCeiling (presetCeilingDbtp);
            const auto limited = measureThrough (ceiled, voice);
            record.ceilingDbtp = presetCeilingDbtp;
            record.integratedLufsWithCeiling = limited.integratedLufs;
            record.truePeakDbtpWithCeiling = limited.truePeakDbtp;

            // `false` fills the from-start figure, and `true` first runs the pre-roll, which also
            // prepares the processor, so measureThrough continues from the settled state.
            for (const bool settled : { false, true })
            {
                MeasuredProcessor matched ({}, rate);
                matched.loadFactoryPreset (name);
                matched.processor().setLoudnessMatch (true);
                if (settled)
                    preroll (matched, voice);
                (settled ? record.integratedLufsWithMatch : record.integratedLufsWithMatchFromStart)
                    = measureThrough (matched, voice).integratedLufs;
            }
        }
        levels.push_back (record);
    }
    return levels;
}
