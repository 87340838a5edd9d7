#pragma once

#include "convolution/NonUniformConvolver.h"
#include "fx/FX.h"

#include <memory>
#include <vector>

// The vocal chain's convolution reverb: replaces each processed channel by
// that channel convolved with one channel of a stereo impulse response, with
// no added latency, through one non-uniformly partitioned convolver per
// channel. Fully wet: the reverb sub-chain's mixer blends in the dry voice.
// Only the fully wet form (FullyWet = true) exists.
template <bool FullyWet>
class RTSingleReverb : public FX
{
    static_assert (FullyWet, "only the fully wet reverb is implemented");

public:
    RTSingleReverb();
    ~RTSingleReverb() override;

    // Builds one empty convolver per channel and loads a stored response into them.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // audio thread
    void process (const FXContext& context) override;
    // audio thread
    void process (const FXContextNonReplacing& context) override;
    // audio thread: clears the convolution history once per bypassed stretch.
    void processBypassed (const FXContext& context) override;
    // audio thread
    void processBypassed (const FXContextNonReplacing& context) override;

    void setParameter (int, float) override {}
    float getParameter (int) override { return 0.0f; }
    int getNumParameters() override { return 0; }

    // Decodes a WAV file held in memory (not copied) and loads it into the
    // convolvers; the file's sample rate is ignored. Returns false, leaving the
    // stage without a response (silent convolvers), when the bytes are not a
    // readable RIFF WAV file whose chunks all lie within them, with 1 to 128
    // channels and at least one frame, all finite.
    bool loadResponse (const void* data, std::size_t numBytes);

    // The decoded response (no channels when there is none), for inspection.
    const juce::AudioBuffer<float>& getResponse() const noexcept { return response; }
    // Channels and length of the stored response (0 when there is none).
    int getResponseChannels() const noexcept { return response.getNumChannels(); }
    int getResponseLength() const noexcept { return response.getNumSamples(); }
    // Diagnostics (while no block runs): calls f(values, count) for each run of every convolver's signal state.
    template <typename Function>
    void forEachStateRun (Function&& f) const
    {
        for (const auto& convolver : convolvers)
            convolver->forEachStateRun (f);
    }
    // Response channel that feeds processed channel j.
    int responseChannelFor (int channel) const noexcept;

    // 0: channel j uses response channel j mod R; 1: min (j, R - 1); else channel 0.
    int channelMapping = 0;
    // True while every convolver's signal state is known to be zero.
    bool historyClear = true;

private:
    void loadConvolvers();
    void clearHistoryOnce() noexcept;

    juce::AudioBuffer<float> response;
    std::vector<std::unique_ptr<fftconvolver::NonUniformConvolver>> convolvers;
    int numChannels = -1;
    int blockSize = -1;
    static constexpr int minimumPartition = 64; // samples
};

extern template class RTSingleReverb<true>;
