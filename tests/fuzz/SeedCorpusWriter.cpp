// Writes the fuzzers' seed corpus: real documents of every kind each target
// reads, made by the plug-in's own code, so the fuzzers start from inputs that
// reach deep instead of first having to discover a file format.
//
//     ferolune_fuzz_seeds <corpus folder>
//
// fills <corpus folder>/state, preset_file, impulse_response and parameter_text.
#include "parameters/FactoryPresets.h"
#include "processor/Processor.h"

#include <FeroluneData.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
// Failure is only reported on stderr, so the remaining seeds are still written and main still
// returns 0.
void writeBytes (const juce::File& file, const void* data, size_t size)
{
    if (! file.replaceWithData (data, size))
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
}

// The text's UTF-8 bytes are written with no terminator and no byte-order mark.
void writeText (const juce::File& file, const juce::String& text)
{
    writeBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Index picks the parameter from the preset's value tuple at compile time, so a wrong index fails
// to build rather than at run time.
template <size_t Index, typename T>
void setValue (Processor& processor, T value)
{
    std::get<Index> (processor.getPreset().getValues())->setPlainValueAndNotify (value, false);
}

// The index reaches FactoryPresets::texts unchecked, so callers keep it below
// FactoryPresets::count. Text that fails to parse leaves the processor as it was, without any
// message.
void applyFactoryPreset (Processor& processor, size_t index)
{
    if (const auto root = juce::parseXML (juce::String::fromUTF8 (FactoryPresets::texts[index])))
        processor.getPreset().applyPreset (*root);
}

void writeState (Processor& processor, const juce::File& file)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    writeBytes (file, block.getData(), block.getSize());
}

// One processor serves every seed here, and nothing resets it between seeds. Each state therefore
// carries what earlier steps left behind unless a later step overwrites it.
void writeStates (const juce::File& folder)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 512);
    writeState (processor, folder.getChildFile ("defaults.state"));

    applyFactoryPreset (processor, 1); // 80's: bypass flag set in the preset element
    setValue<inputGainIndex> (processor, -6.0f);
    // The switch is set after the preset is applied, so the saved state has both the preset's own
    // bypass flag and the switch.
    processor.setBypassSwitch (true);
    processor.getCurrentPreset().setBoxState ({ "/home/singer/.config/Hesperon/Ferolune/Presets", "80's" });
    writeState (processor, folder.getChildFile ("eighties-bypassed-with-box.state"));

    // The switch is cleared first, so the next state is not bypassed.
    processor.setBypassSwitch (false);
    applyFactoryPreset (processor, 4); // Female Super Spacial
    setValue<outputGainIndex> (processor, 20.0f);
    // Quotes, ampersand and angle brackets force the name through XML escaping when the state is
    // serialised.
    processor.getCurrentPreset().setName ("Name with \"quotes\" & <brackets>");
    writeState (processor, folder.getChildFile ("spacial-loud-escaped-name.state"));

    // withParameter exposes each value's parameter, so every plain value is pushed to its own
    // range maximum whatever its type.
    processor.getPreset().forEachValue ([] (auto& value, size_t) {
        value.withParameter ([&value] (auto& p) { value.setPlainValueAndNotify (p.maximum, false); });
    });
    writeState (processor, folder.getChildFile ("every-maximum.state"));

    // Another plug-in's root: only its Bypass attribute applies.
    juce::MemoryBlock foreign;
    juce::XmlElement withBypass ("SomethingElse");
    withBypass.setAttribute ("Bypass", 1);
    // The root is wrapped the same way as a host state blob, so the fuzzer reads it through the
    // normal state path.
    juce::AudioProcessor::copyXmlToBinary (withBypass, foreign);
    writeBytes (folder.getChildFile ("foreign-root-bypass.state"), foreign.getData(), foreign.getSize());
}

void writePresetFiles (const juce::File& folder)
{
    // File numbers start at 1 and are padded to two digits, so index 0 becomes factory-01.preset.
    for (size_t i = 0; i < FactoryPresets::count; ++i)
        writeText (folder.getChildFile ("factory-" + juce::String ((int) i + 1).paddedLeft ('0', 2) + ".preset"),
                   FactoryPresets::texts[i]);

    // A file as the preset box saves it: CR LF line ends, attributes wrapped.
    Processor processor;
    applyFactoryPreset (processor, 10);
    const auto saved = folder.getChildFile ("saved-by-box.preset");
    // The saved file is read back below, so both encoded variants carry exactly what the preset
    // box writes.
    processor.getPreset().savePresetFile (saved, "My Take");

    // The same text behind a UTF-8 byte-order mark and as UTF-16 (little-endian, with mark).
    const auto text = saved.loadFileAsString();
    juce::MemoryBlock utf8Bom ("\xef\xbb\xbf", 3);
    utf8Bom.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    writeBytes (folder.getChildFile ("utf8-bom.preset"), utf8Bom.getData(), utf8Bom.getSize());

    juce::MemoryOutputStream utf16;
    // The two true arguments select UTF-16 with its mark. The null line-ending string keeps the CR
    // LF ends as they are.
    utf16.writeText (text, true, true, nullptr);
    writeBytes (folder.getChildFile ("utf16.preset"), utf16.getData(), utf16.getDataSize());
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits,
               const juce::StringPairArray& metadata = {})
{
    // A FileOutputStream writes at the end of an existing file, so without this delete a second
    // run would append to the old WAV.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, metadata, 0));
    if (writer == nullptr)
    {
        std::cerr << "no WAV writer for " << file.getFileName() << "\n";
        return;
    }
    // The stream is released only once a writer exists. If creation fails, the unique_ptr still
    // owns the stream and deletes it.
    stream.release(); // the writer owns it now
    // The file is only complete once the writer is destroyed at the end of this function.
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

void writeResponses (const juce::File& folder)
{
    // The shipped response's own bytes, cut short: its header still names the whole length.
    constexpr size_t cutBytes = 2048;
    writeBytes (folder.getChildFile ("shipped-truncated.wav"), FeroluneData::VocalRoom_wav, cutBytes);

    // The start of the shipped response, rewritten whole in several formats.
    juce::WavAudioFormat format;
    // The memory stream does not copy the shipped data. The true argument hands the stream's
    // ownership to the reader.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (
        new juce::MemoryInputStream (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize, false), true));
    constexpr int frames = 192;
    juce::AudioBuffer<float> start (2, frames);
    reader->read (&start, 0, frames, 0, true, true);

    writeWav (folder.getChildFile ("shipped-start-24bit.wav"), start, 44100.0, 24);
    writeWav (folder.getChildFile ("shipped-start-float.wav"), start, 48000.0, 32);

    // The mono seeds take the first 96 frames of the left channel.
    juce::AudioBuffer<float> mono (1, frames / 2);
    mono.copyFrom (0, 0, start, 0, 0, frames / 2);
    writeWav (folder.getChildFile ("mono-16bit.wav"), mono, 22050.0, 16);
    writeWav (folder.getChildFile ("mono-8bit.wav"), mono, 8000.0, 8);

    juce::AudioBuffer<float> quad (4, 32);
    // Channels 0 and 2 copy the left channel and channels 1 and 3 the right, 32 frames each.
    for (int ch = 0; ch < quad.getNumChannels(); ++ch)
        quad.copyFrom (ch, 0, start, ch % 2, 0, quad.getNumSamples());
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavDescription, "room");
    metadata.set (juce::WavAudioFormat::riffInfoTitle, "Vocal room");
    writeWav (folder.getChildFile ("quad-16bit-metadata.wav"), quad, 96000.0, 16, metadata);

    // A single frame with opposite signs per channel is the shortest possible response.
    juce::AudioBuffer<float> impulse (2, 1);
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, -1.0f);
    writeWav (folder.getChildFile ("unit-impulse-float.wav"), impulse, 44100.0, 32);
}

void writeParameterTexts (const juce::File& folder)
{
    // Beyond plain numbers, these cover unit suffixes, values far beyond any range, non-finite
    // words, a partial exponent, a comma decimal, a non-ASCII sign and a word.
    const char* texts[] = { "0.75", "1.0 (on)", "0.2", "0.50", "-3 dB", "1e10", "-1e-40", "nan", "inf", " +.5",
                            "0x1F", "12345678901234567890", "1.0e", "\u22120.5", "0,5", "true" };
    // The counter is pre-incremented, so the first file is text-01.txt.
    int n = 0;
    for (const auto* text : texts)
        writeText (folder.getChildFile ("text-" + juce::String (++n).paddedLeft ('0', 2) + ".txt"), text);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ferolune_fuzz_seeds <corpus folder>\n";
        return 2;
    }

    // A relative argument resolves against the working directory, while an absolute one is used as
    // given.
    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // A failed createDirectory is ignored here. The writes into that folder then report their own
    // failures.
    const auto folder = [&corpus] (const char* name) {
        auto f = corpus.getChildFile (name);
        f.createDirectory();
        return f;
    };

    writeStates (folder ("state"));
    writePresetFiles (folder ("preset_file"));
    writeResponses (folder ("impulse_response"));
    writeParameterTexts (folder ("parameter_text"));
    return 0;
}
