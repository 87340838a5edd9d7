#include "OfflineRenderer.h"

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

std::unique_ptr<juce::XmlElement> findFactoryPreset (const juce::String& name)
{
    for (auto* text : FactoryPresets::texts)
        if (auto root = XmlSafety::parse (juce::String (text)))
            if (auto* element = root->getChildByName ("Ferolune"); element != nullptr && element->getStringAttribute ("name") == name)
                return root;
    return nullptr;
}

template <typename T>
bool setPlain (juce::AudioProcessorParameter* parameter, float value)
{
    if (auto* p = dynamic_cast<ParameterValue<T>*> (parameter))
    {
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
        if (XmlSafety::readWrappedState (state.getData(), (int) state.getSize()) == nullptr)
            return "not a saved plug-in state: " + options.stateFile.getFullPathName();
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    if (options.preset.isNotEmpty())
    {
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

    for (auto [index, value] : options.settings)
    {
        auto* parameter = processor.getParameters()[index];
        if (! setPlain<float> (parameter, value))
            setPlain<bool> (parameter, value);
    }

    if (options.bypass)
        processor.setBypassSwitch (true);
    return {};
}

struct LevelMeter
{
    void add (const juce::AudioBuffer<float>& buffer, int length)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < length; ++i)
            {
                const auto x = buffer.getSample (ch, i);
                peak = juce::jmax (peak, std::abs (x));
                sumOfSquares += (double) x * x;
            }
        count += (double) length * buffer.getNumChannels();
    }
    float rms() const { return count > 0 ? (float) std::sqrt (sumOfSquares / count) : 0.0f; }

    float peak = 0.0f;
    double sumOfSquares = 0.0, count = 0.0;
};
} // namespace

juce::StringArray factoryPresetNames()
{
    juce::StringArray names;
    for (auto* text : FactoryPresets::texts)
        if (auto root = XmlSafety::parse (juce::String (text)))
            if (auto* element = root->getChildByName ("Ferolune"))
                names.add (element->getStringAttribute ("name"));
    return names;
}

RenderResult renderFile (const RenderOptions& options, const std::function<void (double)>& progress)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::String error;
    auto reader = openInput (options, formats, error);
    if (reader == nullptr)
        return failure (error.isNotEmpty() ? error : juce::String ("the built-in demo vocal cannot be decoded"));

    const auto channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        return failure ("only mono and stereo files can be rendered; this one has " + juce::String (channels) + " channels");
    if (reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
        return failure ("the input holds no audio");

    Processor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return failure ("the processor does not accept this channel layout");

    processor.prepareToPlay (reader->sampleRate, options.blockSize);
    if (auto message = configure (processor, options); message.isNotEmpty())
        return failure (message);

    const auto inputLength = reader->lengthInSamples;
    const auto tailLength = (juce::int64) std::ceil (processor.getTailLengthSeconds() * reader->sampleRate);
    const auto totalLength = inputLength + tailLength;

    juce::TemporaryFile temporary (options.output, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            return failure ("cannot write to " + options.output.getParentDirectory().getFullPathName());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), reader->sampleRate, (unsigned) channels,
                                                                              options.floatOutput ? 32 : 24, {}, 0));
        if (writer == nullptr)
            return failure ("cannot create a WAV writer for " + options.output.getFullPathName());
        stream.release();

        juce::AudioBuffer<float> block (channels, options.blockSize);
        juce::MidiBuffer midi;
        LevelMeter in, out;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto lastReport = started;

        for (juce::int64 position = 0; position < totalLength; position += options.blockSize)
        {
            const auto length = (int) juce::jmin ((juce::int64) options.blockSize, totalLength - position);
            block.setSize (channels, length, false, false, true);
            block.clear();
            if (position < inputLength)
                reader->read (&block, 0, (int) juce::jmin ((juce::int64) length, inputLength - position), position, true, channels > 1);
            in.add (block, length);

            processor.processBlock (block, midi);
            out.add (block, length);

            if (! writer->writeFromAudioSampleBuffer (block, 0, length))
                return failure ("writing " + options.output.getFullPathName() + " failed (disk full?)");

            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (progress && now - lastReport > 100.0)
            {
                progress ((double) position / (double) totalLength);
                lastReport = now;
            }
        }
        if (progress)
            progress (1.0);

        const auto elapsed = juce::jmax (1e-3, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        RenderResult result;
        result.ok = true;
        result.summary = { reader->sampleRate, channels, (double) inputLength / reader->sampleRate,
                           (double) totalLength / reader->sampleRate, (double) totalLength / reader->sampleRate / elapsed,
                           in.peak, in.rms(), out.peak, out.rms(), ! options.floatOutput && out.peak > 1.0f };

        writer.reset(); // flushes and closes the temporary file
        if (! temporary.overwriteTargetFileWithTemporary())
            return failure ("cannot move the rendered file into place at " + options.output.getFullPathName());
        return result;
    }
}

juce::String describe (const RenderSummary& s)
{
    const auto db = [] (float linear) { return juce::String (juce::Decibels::gainToDecibels (linear, -120.0f), 1) + " dBFS"; };
    return juce::String (s.inputSeconds, 2) + " s of " + (s.channels == 1 ? "mono" : "stereo") + " at "
         + juce::String ((int) s.sampleRate) + " Hz (+" + juce::String (s.outputSeconds - s.inputSeconds, 2) + " s tail), "
         + juce::String (s.realTimeFactor, 1) + "x real time; in: peak " + db (s.peakIn) + ", RMS " + db (s.rmsIn)
         + "; out: peak " + db (s.peakOut) + ", RMS " + db (s.rmsOut)
         + (s.clipped ? "\nwarning: the output peaks above 0 dBFS, which 24-bit PCM cuts off: use --float, or lower OG" : "");
}
