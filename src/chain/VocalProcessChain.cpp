#include "chain/VocalProcessChain.h"

#include "chain/VocalTaps.h"

#include <FeroluneData.h>

namespace
{
// The controls' range; a value outside it (or not a number) is ignored.
bool isControlValue (float v) noexcept { return v >= 0.0f && v <= 1.0f; }

void setCompressor (RTCompressor& c, float threshold, float slope, float attack, float release, float knee, float outputGain)
{
    c.setParameter (Compressors::Common::thresholdIndex, threshold);
    c.setParameter (Compressors::Common::slopeIndex, slope);
    c.setParameter (Compressors::Common::attackIndex, attack);
    c.setParameter (Compressors::Common::releaseIndex, release);
    c.setParameter (Compressors::Common::kneeIndex, knee);
    c.setParameter (Compressors::Common::outputGainIndex, outputGain);
}

// S / (1 + S) for S the sum of the delay's tap gains: the wet amount at which
// a full control gives the dry voice weight 1 and every tap its own gain.
template <size_t N>
float wetScale (const std::array<VocalTap, N>& taps) noexcept
{
    float sum = 0.0f;
    for (const auto& tap : taps)
        sum += VocalTaps::linearGain (tap.gainDb);
    return sum / (1.0f + sum);
}

// Gender moves the input high-pass and the outer low-mid cuts: {female, male}.
constexpr float genderHighPass[] { 80.0f, 70.0f };
constexpr float genderLowCut[] { 180.0f, 150.0f };
constexpr float genderUpperCut[] { 380.0f, 350.0f };

// De-esser band split (Hz): the upper band is compressed.
constexpr float deEsserSplit = 2000.0f;
} // namespace

VocalProcessChain::VocalProcessChain() : parameterSet (createFeroluneParameterSet()) {}

VocalProcessChain::~VocalProcessChain()
{
    // A parameter change arriving from now on must not reach this chain.
    parameterSet->forEach ([] (auto& parameter, size_t) { parameter.clearCallback(); });
}

double VocalProcessChain::tailSeconds (double sampleRate) noexcept
{
    // The response is played at the host rate, whatever rate the file names.
    constexpr double responseFrames = 66002.0;
    constexpr double fallbackRate = 44100.0;
    const auto rate = sampleRate > 0.0 ? sampleRate : fallbackRate;

    double longestDoubler = 0.0, longestEcho = 0.0;
    for (const auto& tap : VocalTaps::doubler)
        longestDoubler = std::max (longestDoubler, (double) tap.time);
    for (const auto& tap : VocalTaps::echo)
        longestEcho = std::max (longestEcho, (double) tap.time);
    return longestDoubler + longestEcho + responseFrames / rate;
}

void VocalProcessChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    addEchoTaps();
    addDoublerTaps();

    // The delays' own low end is removed above the voice's fundamental range.
    constexpr float delayHighPassHz = 70.0f;
    echo().get<1>().setFrequency (delayHighPassHz);
    doubler().get<1>().setFrequency (delayHighPassHz);

    doublerWetScale = wetScale (VocalTaps::doubler);
    delayWetScale = wetScale (VocalTaps::echo);

    doubler().mixer = std::make_unique<Mixer>();
    reverb().mixer = std::make_unique<Mixer>();
    echo().mixer = std::make_unique<Mixer>();

    deEsser().setBands ({ 200.0f });
    inputHighPass().set (700.0f, 10.0f);
    setCompressor (deEsser().getCompressor (1), -35.0f, 0.2f, 0.1f, 0.2f, 10.0f, 0.0f);

    prepareStages (spec);

    configureDeEsser();
    setCompressor (compressor(), -10.0f, 0.1f, 0.1f, 0.3f, 2.0f, 0.0f);
    configureEqualiser();
    configureReverb();
    setCompressor (limiter(), 0.0f, 0.05f, 0.09f, 0.13f, 5.0f, 0.0f);

    installCallbacks();
}

void VocalProcessChain::addEchoTaps() { VocalTaps::addTo (echo().get<0>(), VocalTaps::echo); }
void VocalProcessChain::addDoublerTaps() { VocalTaps::addTo (doubler().get<0>(), VocalTaps::doubler); }

void VocalProcessChain::configureDeEsser()
{
    // Only the band above the split is compressed.
    deEsser().getLowPass (0).setParameter (0, deEsserSplit);
    deEsser().getHighPass (1).setParameter (0, deEsserSplit);
    deEsser().getCompressor (0).bypassed = true;
}

void VocalProcessChain::configureEqualiser()
{
    // Three narrow low-mid cuts, a presence band, an air shelf and a low band;
    // the gains are placeholders until the controls are applied.
    get<2>().set (180.0f, 15.0f, 0.2f, -4.0f);
    get<3>().set (250.0f, 15.0f, 0.2f, -4.0f);
    get<4>().set (380.0f, 10.0f, 0.2f, -4.0f);
    presence().set (1700.0f, 3.0f, 0.73529f, 3.0f);
    lowBand().set (120.0f, 3.0f, 0.8333f, 2.0f);
    airShelf().set (633.0f, 2.0f, 0.5f);
}

void VocalProcessChain::configureReverb()
{
    constexpr float reverbDrive = 1.5f;
    reverb().get<0>().gain = reverbDrive;
    reverb().get<1>().loadResponse (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize);

    // The return filters are set up but left out: the reverb return is not filtered.
    reverb().get<2>().set (110.0f, 6.0f);
    reverb().get<3>().set (2000.0f, 2.0f, -5.0f);
    reverb().get<2>().bypassed = true;
    reverb().get<3>().bypassed = true;
}

void VocalProcessChain::installCallbacks()
{
    auto& p = *parameterSet;

    p.get<genderIndex>().setCallback ([this] (bool female) {
        const auto i = female ? 0 : 1;
        inputHighPass().setFrequency (genderHighPass[i]);
        get<2>().setFrequency (genderLowCut[i]);
        get<4>().setFrequency (genderUpperCut[i]);
    });

    p.get<powerIndex>().setCallback ([this] (float v) {
        if (! isControlValue (v))
            return;
        // Ratio from 10:1 down to about 1.37:1, with up to 14 dB of make-up.
        compressor().setParameter (Compressors::Common::slopeIndex, 1.0f - 0.9f * (1.0f - 0.7f * v));
        compressor().setParameter (Compressors::Common::outputGainIndex, 20.0f * 0.7f * v);
    });

    p.get<clarityIndex>().setCallback ([this] (float v) {
        if (! isControlValue (v))
            return;
        const auto cut = -15.0f * v;
        get<2>().setGain (cut);
        get<3>().setGain (cut);
        get<4>().setGain (cut);
    });

    p.get<deEssIndex>().setCallback ([this] (float v) {
        if (! isControlValue (v))
            return;
        deEsser().getCompressor (1).setParameter (Compressors::Common::thresholdIndex, -10.0f * v);
        deEsser().bypassed = (double) v <= 0.01;
    });

    p.get<focusIndex>().setCallback ([this] (float v) {
        if (! isControlValue (v))
            return;
        const auto f = 0.5f * v;
        presence().setGain (20.0f * f);
        airShelf().set (633.0f + 4367.0f * f, 2.0f, 6.0f + 14.0f * f);
    });

    p.get<fatIndex>().setCallback ([this] (float v) {
        if (! isControlValue (v))
            return;
        lowBand().setGain (16.0f * v);
    });

    p.get<doublerIndex>().setCallback ([this] (float v) {
        if (isControlValue (v) && doubler().mixer != nullptr)
            doubler().mixer->targetMix = v * doublerWetScale;
    });

    p.get<reverbIndex>().setCallback ([this] (float v) {
        if (! isControlValue (v) || reverb().mixer == nullptr)
            return;
        // At most 10 % wet; below 0.1 % the whole reverb is skipped.
        const auto wet = (float) (0.1 * (double) v);
        reverb().mixer->targetMix = wet;
        reverb().chainBypassed = (double) wet <= 0.001;
    });

    p.get<delayIndex>().setCallback ([this] (float v) {
        if (isControlValue (v) && echo().mixer != nullptr)
            echo().mixer->targetMix = v * delayWetScale;
    });

    p.get<outputGainIndex>().setCallback ([this] (float decibels) {
        // The limiter's input gain drives it; a non-number would silence the output for good.
        if (std::isfinite (decibels))
            limiter().setParameter (Compressors::Common::inputGainIndex, decibels);
    });
}
