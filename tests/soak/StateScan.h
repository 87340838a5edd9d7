#pragma once

#include "chain/VocalProcessChain.h"

#include <string>
#include <vector>

// Looks into the state of every stage of a vocal chain (filter histories,
// compressor envelopes, delay memories, pitch-shifter buffers, convolver
// history) and names each stage that holds a suspect value. Call only while
// no block runs, with flush-to-zero off (it is off outside processBlock).
namespace StateScan
{
enum class Suspect
{
    denormal, // subnormal in the value's own type (float or double)
    nonFinite // NaN or infinity
};

std::vector<std::string> stagesHolding (Suspect suspect, VocalProcessChain& chain, int numChannels);
} // namespace StateScan
