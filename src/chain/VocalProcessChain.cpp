#include "chain/VocalProcessChain.h"

VocalProcessChain::VocalProcessChain() : parameterSet (createFeroluneParameterSet()) {}

VocalProcessChain::~VocalProcessChain()
{
    // A parameter change arriving from now on must not reach this chain.
    parameterSet->forEach ([] (auto& parameter, size_t) { parameter.clearCallback(); });
}

void VocalProcessChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    prepareStages (spec);
}
