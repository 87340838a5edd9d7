#pragma once

#include "convolution/RTSingleReverb.h"
#include "effects/MultibandCompressor.h"
#include "effects/RTCompressor.h"
#include "effects/RTGain.h"
#include "effects/SuperTapDelay.h"
#include "effects/butterworth/RTButterworth.h"
#include "fx/Chain.h"
#include "parameters/FeroluneParameters.h"

// Doubler: eight short detuned taps, their low end removed.
using DoublerChain = Chain<SuperTapDelay, RTButterHighPass_<false>>;
// Reverb: a little drive into the convolution; its two return filters stay bypassed.
using ReverbChain = Chain<RTGain, RTSingleReverb<true>, RTButterHighPass_<false>, RTButterHighShelf_<false>>;
// Echo: six taps from an eighth note to seven eighths at 120 BPM, low-passed.
using EchoChain = Chain<SuperTapDelay, RTButterHighPass_<false>>;

using VocalStages = Chain<RTButterHighPass_<true>,   // 1  input high-pass (Gender)
                          RTCompressor,              // 2  compressor (Power)
                          RTButterBandShelf_<true>,  // 3  low-mid cut (Clarity, Gender)
                          RTButterBandShelf_<true>,  // 4  low-mid cut (Clarity)
                          RTButterBandShelf_<true>,  // 5  low-mid cut (Clarity, Gender)
                          MultibandCompressor,       // 6  de-esser (De-Ess)
                          RTButterBandShelf_<true>,  // 7  presence (Focus)
                          RTButterHighShelf_<true>,  // 8  air shelf (Focus)
                          RTButterBandShelf_<true>,  // 9  low band (Fat)
                          DoublerChain,              // 10 doubler blend (Doubler)
                          ReverbChain,               // 11 reverb blend (Reverb)
                          EchoChain,                 // 12 echo blend (Delay)
                          RTCompressor>;             // 13 output limiter (Output_Gain)

// The plug-in's whole effect: thirteen stages in a fixed order, the parameter
// set, and one callback per control that turns a control value into stage
// settings. Callbacks run on whatever thread changes a parameter and only
// write single stage parameters or mixer targets.
class VocalProcessChain : public VocalStages
{
public:
    VocalProcessChain();
    ~VocalProcessChain() override;

    // Preparing thread, under the processor's chain lock.
    void prepare (const juce::dsp::ProcessSpec& spec) override;

    const std::shared_ptr<FerolunePresetType>& getParameterSet() const noexcept { return parameterSet; }

    // Seconds until the output has died away after the input stops: the
    // longest doubler and echo taps plus the reverb's response at this rate.
    static double tailSeconds (double sampleRate) noexcept;

    float getDoublerWetScale() const noexcept { return doublerWetScale; }
    float getDelayWetScale() const noexcept { return delayWetScale; }

    // Stage numbers as listed above, counted from 1.
    auto& inputHighPass() noexcept { return get<0>(); }
    auto& compressor() noexcept { return get<1>(); }
    auto& deEsser() noexcept { return get<5>(); }
    auto& presence() noexcept { return get<6>(); }
    auto& airShelf() noexcept { return get<7>(); }
    auto& lowBand() noexcept { return get<8>(); }
    auto& doubler() noexcept { return get<9>(); }
    auto& reverb() noexcept { return get<10>(); }
    auto& echo() noexcept { return get<11>(); }
    auto& limiter() noexcept { return get<12>(); }

private:
    void addEchoTaps();
    void addDoublerTaps();
    void configureDeEsser();
    void configureEqualiser();
    void configureReverb();
    void installCallbacks();

    std::shared_ptr<FerolunePresetType> parameterSet;
    float doublerWetScale = 1.0f;
    float delayWetScale = 1.0f;
};
