/*
 * Renders one input through the plug-in's Processor offline, writing a WAV and a summary of its
 * levels and loudness. renderFile opens the input (a file or the embedded demo vocal), prepares
 * the processor and configures it from the state file, preset, settings and switches. It may then
 * run the loudness pre-roll, and streams blocks through processBlock, dropping latency samples and
 * measuring input and output on the way. Without a loudness target the blocks go straight to a
 * hidden temporary beside the output. With one they go to a float temporary that normaliseFile
 * rewrites into that temporary.
 */
#include "OfflineRenderer.h"

#include "LevelMeter.h"
#include "LoudnessNormaliser.h"
#include "LoudnessPreroll.h"
#include "WavStreams.h"
#include "parameters/FactoryPresets.h"
#include "parameters/XmlSafety.h"
#include "presets/PresetFileReader.h"
#include "processor/Processor.h"

#include <FeroluneData.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
RenderResult failure (const juce::String& message)
{
    RenderResult result;
    result.error = message;
    return result;
}

std::unique_ptr<juce::AudioFormatReader> openInput (const RenderOptions& options, juce::AudioFormatManager& formats, juce::String& error)
{
    if (options.input == juce::File())
    {
        // The embedded data is read where it lies, with no copy. If it cannot be decoded, error
        // stays empty and renderFile supplies its own message.
        auto stream = std::make_unique<juce::MemoryInputStream> (FeroluneData::demo_vocal_flac, (size_t) FeroluneData::demo_vocal_flacSize, false);
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::move (stream)));
    }

    if (! options.input.existsAsFile())
    {
        error = "input file not found: " + options.input.getFullPathName();
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        error = "cannot read " + options.input.getFullPathName() + ": not a WAV, AIFF, FLAC or Ogg Vorbis file";
    return reader;
}

template <typename T>
bool setPlain (juce::AudioProcessorParameter* parameter, float value)
{
    if (auto* p = dynamic_cast<ParameterValue<T>*> (parameter))
    {
        // A bool parameter takes any value from 0.5 up as on, and anything lower as off.
        p->setPlainValueAndNotify (std::is_same_v<T, bool> ? T (value >= 0.5f) : T (value), false);
        return true;
    }
    return false;
}

juce::String configure (Processor& processor, const RenderOptions& options)
{
    if (options.stateFile != juce::File())
    {
        juce::MemoryBlock state;
        if (! options.stateFile.loadFileAsData (state))
            return "cannot read state file " + options.stateFile.getFullPathName();
        // The state is parsed and checked first, so a file that is not a saved state gives an
        // error instead of reaching setStateInformation.
        if (XmlSafety::readWrappedState (state.getData(), (int) state.getSize()) == nullptr)
            return "not a saved plug-in state: " + options.stateFile.getFullPathName();
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    if (options.preset.isNotEmpty())
    {
        // A factory preset with this name takes precedence. Only when none matches is the name
        // tried as a file relative to the working directory.
        auto root = findFactoryPreset (options.preset);
        if (root == nullptr)
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.preset);
            if (! file.existsAsFile())
                return "unknown preset '" + options.preset + "' (see --list-presets, or give a .preset file)";
            root = PresetFileReader::read (file);
            if (root == nullptr)
                return "not a readable preset file: " + file.getFullPathName();
        }
        processor.getPreset().applyPreset (*root);
    }

    // Applied after the state and the preset, so individual settings win over both. Each parameter
    // is tried as a float parameter, then as a bool one; a parameter of neither type is passed
    // over without an error.
    for (auto [index, value] : options.settings)
    {
        auto* parameter = processor.getParameters()[index];
        if (! setPlain<float> (parameter, value))
            setPlain<bool> (parameter, value);
    }

    // The switches come last, so they override what the state or preset set. They can only switch
    // things on, never off.
    if (options.bypass)
        processor.setBypassSwitch (true);
    if (options.outputCeiling)
        processor.setOutputCeiling ((float) *options.outputCeiling);
    if (options.match)
        processor.setLoudnessMatch (true);
    if (options.rideTarget)
        processor.setRideTarget ((float) *options.rideTarget);
    return {};
}

} // namespace

std::unique_ptr<juce::XmlElement> findFactoryPreset (const juce::String& name)
{
    // Every lookup parses each factory text again. The whole parsed root is returned, because
    // applyPreset takes the root and not only the Ferolune element.
    for (auto* text : FactoryPresets::texts)
        if (auto root = XmlSafety::parse (juce::String (text)))
            if (auto* element = root->getChildByName ("Ferolune"); element != nullptr && element->getStringAttribute ("name") == name)
                return root;
    return nullptr;
}

juce::StringArray factoryPresetNames()
{
    juce::StringArray names;
    for (auto* text : FactoryPresets::texts)
        if (auto root = XmlSafety::parse (juce::String (text)))
            if (auto* element = root->getChildByName ("Ferolune"))
                names.add (element->getStringAttribute ("name"));
    return names;
}

namespace
{
// Sets up the processor for `channels` at `sampleRate` as the options ask.
juce::String prepareProcessor (Processor& processor, const RenderOptions& options, int channels, double sampleRate)
{
    // renderFile lets only one or two channels through, so mono and stereo cover every case; input
    // and output share the layout.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return "the processor does not accept this channel layout";

    processor.prepareToPlay (sampleRate, options.blockSize);
    return configure (processor, options);
}

// Calls `progress` at most ten times a second, and once at the end.
struct ProgressThrottle
{
    void operator() (double fraction)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // lastReport starts at construction, so the first report comes only after 100 ms. The
        // final 1.0 is sent by renderFile straight to progress, not through the throttle.
        if (callback && now - lastReport > 100.0)
        {
            callback (fraction);
            lastReport = now;
        }
    }
    // A reference to the caller's function, so the throttle must not outlive it.
    const std::function<void (double)>& callback;
    double lastReport = juce::Time::getMillisecondCounterHiRes();
};

bool stopRequested (const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load (std::memory_order_relaxed);
}

// Where the processed audio goes, and what it is measured with on its way.
struct Measurements
{
    LevelMeter levelIn, levelOut;
    LoudnessMeter loudnessIn, loudnessOut;
};
} // namespace

RenderResult renderFile (const RenderOptions& options, const std::function<void (double)>& progress, const std::atomic<bool>* stop)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::String error;
    auto reader = openInput (options, formats, error);
    if (reader == nullptr)
        return failure (error.isNotEmpty() ? error : juce::String ("the built-in demo vocal cannot be decoded"));

    const auto channels = (int) reader->numChannels;
    // Only one or two channels are accepted, because prepareProcessor maps them to mono and stereo
    // layouts.
    if (channels < 1 || channels > 2)
        return failure ("only mono and stereo files can be rendered; this one has " + juce::String (channels) + " channels");
    if (reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
        return failure ("the input holds no audio");
    const auto sampleRate = reader->sampleRate;

    Processor processor;
    if (auto message = prepareProcessor (processor, options, channels, sampleRate); message.isNotEmpty())
        return failure (message);

    // Both loudness meters use the input's format, so checking loudnessIn alone covers loudnessOut
    // too.
    Measurements measured { {}, {}, { channels, sampleRate, options.dualMono }, { channels, sampleRate, options.dualMono } };
    if (! measured.loudnessIn.isReady())
        return failure ("cannot measure loudness at " + juce::String (sampleRate) + " Hz");

    const auto inputLength = reader->lengthInSamples;
    // Example: a 2.5 s tail at 44100 Hz adds 110250 samples of silence after the input, so echoes
    // and reverb are written out.
    const auto tailLength = (juce::int64) std::ceil (processor.getTailLengthSeconds() * sampleRate);
    const auto totalLength = inputLength + tailLength;
    // With its ceiling on the plug-in looks ahead: fed that much more, its
    // output is time-aligned with the input once the first samples are dropped.
    const auto latency = processor.getLatencySamples();
    // Example: an input of 1000 samples, a tail of 100 and a latency of 64 give 1164 samples
    // processed. Dropping the first 64 leaves 1100 written, which is totalLength.
    const auto processedLength = totalLength + latency;
    const auto outputBits = options.floatOutput ? 32 : 24;
    const bool normalise = options.loudnessTarget.has_value();
    // With normalisation the first pass covers most of the work; the gain passes are quicker.
    const auto firstPassShare = normalise ? 0.8 : 1.0;

    // Temporary files beside the output: hidden, so folder scans pass over them,
    // and deleted by their destructors unless moved into place.
    juce::TemporaryFile temporary (options.output, juce::TemporaryFile::useHiddenFile);
    // The processed audio before the gain, in float so that nothing is lost.
    std::optional<juce::TemporaryFile> processed;
    if (normalise)
        processed.emplace (options.output, juce::TemporaryFile::useHiddenFile);

    // A reference into whichever TemporaryFile is used, valid while both live in this function.
    const auto& firstTarget = normalise ? processed->getFile() : temporary.getFile();
    // What the state and the options left switched on.
    RenderResult result;
    const auto matchOn = processor.isLoudnessMatchOn();
    const auto rideTarget = processor.getRideTarget();
    const auto rideOn = rideTarget.has_value();
    result.summary.matchOn = matchOn;
    if (rideOn)
        result.summary.rideTargetLufs = (double) *rideTarget;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    ProgressThrottle report { progress };
    {
        // With normalisation the first pass writes 32-bit float, so the gain passes start from
        // unrounded audio. The enclosing scope destroys the writer, flushing the file, before
        // normaliseFile reads it.
        auto writer = createWavWriter (firstTarget, sampleRate, channels, normalise ? 32 : outputBits);
        if (writer == nullptr)
            return failure ("cannot write to " + options.output.getParentDirectory().getFullPathName());

        // Bypassed, the loudness stages do not run: nothing to settle.
        if ((matchOn || rideOn) && ! processor.isBypassSwitchOn())
        {
            // The pre-roll reuses the same reader. This works because every read names its
            // position, so the render below starts again from sample 0.
            const auto readInput = [&reader, channels] (juce::AudioBuffer<float>& part, int length, juce::int64 from) {
                reader->read (&part, 0, length, from, true, channels > 1);
            };
            // Silence as long as the tail plus the latency lets the pre-roll's output die away
            // before the render starts.
            if (! LoudnessPreroll::run (processor, sampleRate, channels, options.blockSize, inputLength, tailLength + latency, readInput, stop))
                return { false, true, "interrupted", {} };
            result.summary.prerollSeconds = LoudnessPreroll::seconds;
        }

        juce::AudioBuffer<float> block (channels, options.blockSize);
        juce::MidiBuffer midi;
        for (juce::int64 position = 0; position < processedLength; position += options.blockSize)
        {
            if (stopRequested (stop))
                return { false, true, "interrupted", {} };

            const auto length = (int) juce::jmin ((juce::int64) options.blockSize, processedLength - position);
            block.setSize (channels, length, false, false, true);
            block.clear();
            // After the input ends, the cleared block feeds silence, which plays out the tail and
            // flushes the latency.
            if (position < inputLength)
            {
                const auto inputPart = (int) juce::jmin ((juce::int64) length, inputLength - position);
                reader->read (&block, 0, inputPart, position, true, channels > 1);
                // The input is measured before processBlock overwrites the buffer in place.
                measured.levelIn.add (block, 0, inputPart);
                measured.loudnessIn.add (block, 0, inputPart);
            }

            processor.processBlock (block, midi);
            // The gains as a host's display would read them, after every block.
            if (matchOn)
                result.summary.matchGain.add (processor.getMatchGainDb());
            if (rideOn)
                result.summary.rideGain.add (processor.getRideGainDb());
            const auto dropped = leadingSamplesToDrop (position, length, latency);
            measured.loudnessOut.add (block, dropped, length - dropped);
            if (! normalise)
                measured.levelOut.add (block, dropped, length - dropped);

            if (! writer->writeFromAudioSampleBuffer (block, dropped, length - dropped))
                return failure ("writing " + options.output.getFullPathName() + " failed (disk full?)");
            report (firstPassShare * (double) position / (double) processedLength);
        }
    } // the writer flushes and closes the file

    result.summary.loudnessIn = measured.loudnessIn.figures();
    result.summary.loudnessOut = measured.loudnessOut.figures();

    if (normalise)
    {
        // The output figures measured on the processed audio before any gain describe exactly the
        // file that normaliseFile reads back.
        auto normalised = normaliseFile (processed->getFile(), temporary.getFile(), options, result.summary.loudnessOut,
                                         [&] (double fraction) { report (firstPassShare + (1.0 - firstPassShare) * fraction); }, stop);
        if (normalised.interrupted)
            return { false, true, "interrupted", {} };
        if (! normalised.ok)
            return failure (normalised.error);
        // The written audio was measured again: its figures are those of the file.
        result.summary.normalisation = normalised.normalisation;
        // The loudness of the file actually written replaces the figures of the processed audio
        // measured before the gain.
        result.summary.loudnessOut = normalised.loudness;
        measured.levelOut = normalised.levels;
    }
    if (progress)
        progress (1.0);

    // At least 1 ms, so realTimeFactor never divides by zero.
    const auto elapsed = juce::jmax (1e-3, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    auto& s = result.summary;
    s.sampleRate = sampleRate;
    s.channels = channels;
    s.inputSeconds = (double) inputLength / sampleRate;
    // Input plus tail, without the latency, which is the length written after the leading samples
    // are dropped.
    s.outputSeconds = (double) totalLength / sampleRate;
    s.realTimeFactor = s.outputSeconds / elapsed;
    s.peakIn = measured.levelIn.peak;
    s.rmsIn = measured.levelIn.rms();
    s.peakOut = measured.levelOut.peak;
    s.rmsOut = measured.levelOut.rms();
    s.nonFiniteIn = measured.levelIn.nonFinite;
    s.nonFiniteOut = measured.levelOut.nonFinite;
    if (const auto ceiling = processor.getOutputCeiling())
        s.outputCeilingDbtp = (double) *ceiling;
    // Only integer output can clip: 24-bit samples cannot go past full scale, while float output
    // keeps them.
    s.clipped = ! options.floatOutput && s.peakOut > 1.0f;

    // The move comes only after every step has succeeded; until then the output path is untouched.
    if (! temporary.overwriteTargetFileWithTemporary())
        return failure ("cannot move the rendered file into place at " + options.output.getFullPathName());
    result.ok = true;
    return result;
}
