#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <sstream>
#include <string>
#include <vector>

// Writes what a DSP test measured into the test output folder, for looking at
// a failure in a spreadsheet or an audio editor instead of reading arrays in
// the log. Files are written whole to a temporary name, then moved in place.
namespace FailureDump
{
inline juce::File outputFile (const std::string& fileName)
{
    return juce::File (FEROLUNE_TEST_OUTPUT_DIR).getChildFile (fileName);
}

// Writes `text` as <name>.csv; returns false when the file cannot be written.
inline bool writeCsv (const std::string& name, const std::string& text)
{
    juce::TemporaryFile temporary (outputFile (name + ".csv"));
    return temporary.getFile().replaceWithText (text) && temporary.overwriteTargetFileWithTemporary();
}

// Measured and expected side by side, one row per sample.
template <typename Actual, typename Expected>
bool writeCsv (const std::string& name, const std::vector<Actual>& actual, const std::vector<Expected>& expected)
{
    std::ostringstream out;
    out << "sample,actual,expected\n";
    for (std::size_t i = 0; i < expected.size(); ++i)
        out << i << ',' << (i < actual.size() ? actual[i] : Actual {}) << ',' << expected[i] << '\n';
    return writeCsv (name, out.str());
}

// Writes the buffer as a 32-bit float <name>.wav.
inline bool writeWav (const std::string& name, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const auto target = outputFile (name + ".wav");
    juce::TemporaryFile temporary (target);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, (unsigned) buffer.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace FailureDump
