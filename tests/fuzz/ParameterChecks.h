#pragma once

#include "FuzzChecks.h"
#include "processor/Processor.h"

#include <type_traits>
#include <utility>

// Every host parameter of the processor holds a finite value inside its range,
// on the host's 0-1 scale and as the plain value the stages receive.
inline void requireParametersInRange (Processor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto normalised = parameter->getValue();
        FuzzChecks::require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f,
                             "a normalised parameter value is outside 0-1");
    }

    processor.getPreset().forEachValue ([] (auto& value, size_t) {
        const auto plain = value.getPlainValue();
        const auto [minimum, maximum] = value.withParameter ([] (auto& p) { return std::make_pair (p.minimum, p.maximum); });
        if constexpr (std::is_same_v<std::decay_t<decltype (plain)>, float>)
            FuzzChecks::require (std::isfinite (plain), "a plain parameter value is not finite");
        FuzzChecks::require (plain >= minimum && plain <= maximum, "a plain parameter value is outside its range");
    });
}
