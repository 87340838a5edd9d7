// Host state from untrusted bytes: setStateInformation on a prepared
// processor. A blob that is not a readable state changes nothing; any blob
// leaves every parameter in range, and the next blocks come out finite.
#include "FuzzChecks.h"
#include "ParameterChecks.h"
#include "parameters/XmlSafety.h"
#include "processor/Processor.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Short blocks after each load: enough to run every stage with the loaded
// settings, cheap enough to keep the fuzzer fast.
constexpr int testBlockSize = 64;
constexpr int blocksAfterLoad = 2;

struct StateFixture
{
    StateFixture()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        processor.getCurrentPreset().setBoxState ({ "/tmp/ferolune-fuzz-presets", "Baseline" });
        processor.getStateInformation (baseline);
    }

    juce::MemoryBlock currentState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    Processor processor;
    juce::MemoryBlock baseline;
    juce::AudioBuffer<float> buffer { 2, testBlockSize };
    juce::MidiBuffer midi;
};

StateFixture& fixture()
{
    static StateFixture instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = fixture();
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    // Every input starts from the same parameters and switch.
    f.processor.setStateInformation (f.baseline.getData(), (int) f.baseline.getSize());

    f.processor.setStateInformation (data, (int) size);

    if (XmlSafety::readWrappedState (data, (int) size) == nullptr)
        FuzzChecks::require (f.currentState() == f.baseline, "an unreadable state changed the processor");

    requireParametersInRange (f.processor);

    for (int block = 0; block < blocksAfterLoad; ++block)
    {
        FuzzChecks::fillTone (f.buffer, block * testBlockSize);
        f.processor.processBlock (f.buffer, f.midi);
        FuzzChecks::require (FuzzChecks::allFinite (f.buffer), "output not finite after loading a state");
    }
    FuzzChecks::require (std::isfinite (f.processor.getInputLevel()) && std::isfinite (f.processor.getOutputLevel()),
                         "a meter level is not finite");
    return 0;
}
