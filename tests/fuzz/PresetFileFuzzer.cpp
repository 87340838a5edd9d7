// Preset documents from untrusted bytes, by the two roads a preset takes into
// the processor: a user preset file (PresetFileReader, which also decodes
// byte-order marks and UTF-16) and an in-memory text as the factory presets
// are parsed. Whatever loads leaves every parameter in range and never
// touches the two gains, which presets do not carry.
#include "FuzzChecks.h"
#include "ParameterChecks.h"
#include "parameters/XmlSafety.h"
#include "presets/PresetFileReader.h"
#include "processor/Processor.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <unistd.h>

namespace
{
// Gains away from their defaults, so a preset that changed them would show.
constexpr float inputGainDb = -3.0f;
constexpr float outputGainDb = 2.0f;

struct PresetFixture
{
    PresetFixture()
    {
        processor.prepareToPlay (48000.0, 512);
        std::get<inputGainIndex> (processor.getPreset().getValues())->setPlainValueAndNotify (inputGainDb, true);
        std::get<outputGainIndex> (processor.getPreset().getValues())->setPlainValueAndNotify (outputGainDb, true);
    }

    ~PresetFixture() { file.deleteFile(); }

    void apply (const std::unique_ptr<juce::XmlElement>& root)
    {
        if (root != nullptr)
            processor.getPreset().applyPreset (*root);

        requireParametersInRange (processor);
        FuzzChecks::require (std::get<inputGainIndex> (processor.getPreset().getValues())->getPlainValue() == inputGainDb
                                 && std::get<outputGainIndex> (processor.getPreset().getValues())->getPlainValue() == outputGainDb,
                             "a preset changed Input_Gain or Output_Gain");
    }

    Processor processor;
    // One file per fuzzing process, so parallel jobs never share it.
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("ferolune-fuzz-" + juce::String ((int) getpid()) + ".preset");
};

PresetFixture& fixture()
{
    static PresetFixture instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = fixture();
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    FuzzChecks::require (f.file.replaceWithData (data, size), "cannot write the temporary preset file");
    f.apply (PresetFileReader::read (f.file));

    f.apply (XmlSafety::parse (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size)));
    return 0;
}
