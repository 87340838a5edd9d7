// Parameter value texts from untrusted bytes, as a host hands them to
// getValueForText (typed into its own parameter field, or read from a
// project). Every parameter turns any text into a finite value on the
// host's 0-1 scale; setting that value keeps the plain value in range; and
// the value's own text reads back to the same value.
#include "FuzzChecks.h"
#include "ParameterChecks.h"
#include "parameters/XmlSafety.h"
#include "processor/Processor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
// The default value text carries two decimals, so it reads back within half a step.
constexpr float textRoundTripTolerance = 0.005f + 1.0e-6f;
constexpr int hostTextLength = 128;

struct PreparedProcessor
{
    PreparedProcessor() { processor.prepareToPlay (48000.0, 512); }
    Processor processor;
};

Processor& processor()
{
    static PreparedProcessor instance;
    return instance.processor;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Hosts hand over well-formed text; other bytes are not a text at all.
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (size > 4096 || ! XmlSafety::isWellFormedUtf8 (bytes, size))
        return 0;
    const auto text = juce::String::fromUTF8 (bytes, (int) size);

    auto& p = processor();
    for (auto* parameter : p.getParameters())
    {
        const auto value = parameter->getValueForText (text);
        FuzzChecks::require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "text read outside the 0-1 scale");

        parameter->setValue (value);
        requireParametersInRange (p);

        const auto readBack = parameter->getValueForText (parameter->getText (value, hostTextLength));
        FuzzChecks::require (std::abs (readBack - value) <= textRoundTripTolerance, "a value's own text reads back differently");
    }
    return 0;
}
