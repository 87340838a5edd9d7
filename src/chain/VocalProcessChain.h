#pragma once

#include "fx/Chain.h"
#include "parameters/FeroluneParameters.h"

// The plug-in's whole effect: creates the parameter set and maps the controls
// onto the stages. (The stages join in the vocal-chain work; until then the
// chain passes audio unchanged.)
class VocalProcessChain : public Chain<>
{
public:
    VocalProcessChain();
    ~VocalProcessChain() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;

    const std::shared_ptr<FerolunePresetType>& getParameterSet() const noexcept { return parameterSet; }

private:
    std::shared_ptr<FerolunePresetType> parameterSet;
};
