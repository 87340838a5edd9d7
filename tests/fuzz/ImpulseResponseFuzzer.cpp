// Impulse responses from untrusted bytes: RTSingleReverb::loadResponse, then
// blocks through the convolvers. Bytes that are not a usable WAV file leave
// the stage without a response; a response that loads is finite, and with a
// finite response the output stays finite unless the response is so large
// that the convolution itself leaves the float range.
#include "FuzzChecks.h"
#include "convolution/RTSingleReverb.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
constexpr int blockSize = 256;
constexpr int numChannels = 2;
constexpr float toneAmplitude = 0.5f; // FuzzChecks::fillTone

struct ReverbFixture
{
    ReverbFixture()
    {
        reverb.sampleRate = 48000.0f;
        reverb.prepare ({ 48000.0, (juce::uint32) blockSize, (juce::uint32) numChannels });
    }

    // Bound of any output sample: the sum of |h| over a channel times the input peak.
    double outputBound() const
    {
        const auto& response = reverb.getResponse();
        double bound = 0.0;
        for (int ch = 0; ch < response.getNumChannels(); ++ch)
        {
            double sum = 0.0;
            for (int i = 0; i < response.getNumSamples(); ++i)
                sum += std::abs ((double) response.getSample (ch, i));
            bound = std::max (bound, sum * toneAmplitude);
        }
        return bound;
    }

    void processTone (int startSample)
    {
        FuzzChecks::fillTone (buffer, startSample);
        juce::dsp::AudioBlock<float> block (buffer);
        reverb.process (FXContext (block, nullptr));
    }

    RTSingleReverb<true> reverb;
    juce::AudioBuffer<float> buffer { numChannels, blockSize };
};

ReverbFixture& fixture()
{
    static ReverbFixture instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = fixture();
    const bool loaded = f.reverb.loadResponse (data, size);

    const auto& response = f.reverb.getResponse();
    if (! loaded)
        FuzzChecks::require (response.getNumChannels() == 0 && f.reverb.getResponseLength() == 0,
                             "a refused response was kept");

    for (int ch = 0; ch < response.getNumChannels(); ++ch)
        for (int i = 0; i < response.getNumSamples(); ++i)
            FuzzChecks::require (std::isfinite (response.getSample (ch, i)), "a loaded response holds a non-finite sample");

    // Far below the float limit, so rounding inside the transforms cannot reach it.
    constexpr double safeOutputBound = 1.0e30;
    const bool mustStayFinite = f.outputBound() < safeOutputBound;

    f.processTone (0);
    FuzzChecks::require (! mustStayFinite || FuzzChecks::allFinite (f.buffer), "reverb output not finite");

    // A bypassed block clears the history; processing resumes from silence.
    juce::dsp::AudioBlock<float> block (f.buffer);
    f.reverb.processBypassed (FXContext (block, nullptr));
    f.processTone (blockSize);
    FuzzChecks::require (! mustStayFinite || FuzzChecks::allFinite (f.buffer), "reverb output not finite after a bypass");
    return 0;
}
