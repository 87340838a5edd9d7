#include "convolution/RTSingleReverb.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// A non-finite sample would stay in the convolution history for the length of
// the response (1.4 s) and turn every output sample until then non-finite, so
// the convolvers take it as silence.
void silenceNonFinite (float* samples, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}

// A float WAV file may hold NaN or infinities, which would make every output sample non-finite.
bool allFinite (const juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        if (! std::all_of (x, x + buffer.getNumSamples(), [] (float v) { return std::isfinite (v); }))
            return false;
    }
    return true;
}

// JUCE's WAV reader sizes some allocations (metadata chunks) by the lengths the
// file states, and names channels past the 128th with values outside its
// channel-type enumeration. So a file is only handed to it when it is
// RIFF/WAVE, every chunk up to the end the RIFF header states lies within the
// bytes given, and its format names at most 128 channels.
bool isSafeForWavReader (const void* data, std::size_t numBytes) noexcept
{
    constexpr std::size_t riffHeaderSize = 12, chunkHeaderSize = 8, channelCountOffset = 2;
    constexpr unsigned maxChannels = 128;
    const auto* bytes = static_cast<const char*> (data);
    if (numBytes < riffHeaderSize || std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return false;

    // The chunks the reader visits: from after the header while before the end
    // the RIFF header states, as long as a whole chunk header remains.
    const auto end = std::min (numBytes, (std::size_t) juce::ByteOrder::littleEndianInt (bytes + 4) + chunkHeaderSize);
    for (auto at = riffHeaderSize; at < end && at + chunkHeaderSize <= numBytes;)
    {
        const std::size_t length = juce::ByteOrder::littleEndianInt (bytes + at + 4);
        if (length > numBytes - at - chunkHeaderSize)
            return false;
        // The reader takes the channel count from a format chunk whatever length it states.
        const auto* channelCount = bytes + at + chunkHeaderSize + channelCountOffset;
        if (std::memcmp (bytes + at, "fmt ", 4) == 0 && channelCount + 2 <= bytes + numBytes
            && juce::ByteOrder::littleEndianShort (channelCount) > maxChannels)
            return false;
        at += chunkHeaderSize + length + (length & 1); // chunks are padded to an even length
    }
    return true;
}
} // namespace

template <bool FullyWet>
RTSingleReverb<FullyWet>::RTSingleReverb() = default;

template <bool FullyWet>
RTSingleReverb<FullyWet>::~RTSingleReverb() = default;

template <bool FullyWet>
void RTSingleReverb<FullyWet>::prepare (const juce::dsp::ProcessSpec& spec)
{
    numChannels = (int) spec.numChannels;
    blockSize = (int) spec.maximumBlockSize;

    convolvers.clear();
    for (int j = 0; j < numChannels; ++j)
        convolvers.push_back (std::make_unique<fftconvolver::NonUniformConvolver>());
    historyClear = true;

    if (response.getNumChannels() > 0)
        loadConvolvers();
}

template <bool FullyWet>
int RTSingleReverb<FullyWet>::responseChannelFor (int channel) const noexcept
{
    const auto available = response.getNumChannels();
    if (available <= 0)
        return 0;
    if (channelMapping == 0)
        return channel % available;
    if (channelMapping == 1)
        return juce::jmin (channel, available - 1);
    return 0;
}

template <bool FullyWet>
void RTSingleReverb<FullyWet>::loadConvolvers()
{
    for (int j = 0; j < (int) convolvers.size(); ++j)
    {
        const float* samples = nullptr;
        std::size_t length = 0;
        if (response.getNumChannels() > 0)
        {
            samples = response.getReadPointer (responseChannelFor (j));
            length = (std::size_t) response.getNumSamples();
        }

        // A block size of 0 cannot be partitioned: the stage then passes its
        // input through for good rather than convolve with nothing. A host
        // announcing tiny blocks gets partitions of at least 64 samples: the
        // convolver takes calls of any size without latency, while partitions
        // of 1 or 2 samples would cost fifty times the real-time budget.
        const auto partitionRequest = blockSize <= 0 ? 0 : juce::jmax (minimumPartition, blockSize);
        if (! convolvers[(size_t) j]->setResponse ((std::size_t) partitionRequest, samples, length))
            bypassed = true;
    }
    historyClear = true;
}

template <bool FullyWet>
bool RTSingleReverb<FullyWet>::loadResponse (const void* data, std::size_t numBytes)
{
    response.setSize (0, 0);

    bool decoded = false;
    if (data != nullptr && isSafeForWavReader (data, numBytes))
    {
        auto stream = std::make_unique<juce::MemoryInputStream> (data, numBytes, false);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.get(), false));

        if (reader != nullptr)
        {
            stream.release(); // the reader owns the stream now

            // A sample takes at least one byte: a header claiming more samples
            // than the data holds is not trusted with an allocation.
            const auto frames = reader->lengthInSamples;
            const auto channels = (int) reader->numChannels;
            if (channels > 0 && frames > 0 && frames * channels <= (juce::int64) numBytes
                && frames <= (juce::int64) std::numeric_limits<int>::max())
            {
                response.setSize (channels, (int) frames);
                decoded = reader->read (&response, 0, (int) frames, 0, true, true) && allFinite (response);
                if (! decoded)
                    response.setSize (0, 0);
            }
        }
    }

    loadConvolvers();
    return decoded;
}

template <bool FullyWet>
void RTSingleReverb<FullyWet>::process (const FXContext& context)
{
    auto& block = context.getOutputBlock();
    const auto channels = juce::jmin ((int) block.getNumChannels(), (int) convolvers.size());
    const auto samples = block.getNumSamples();

    for (int j = 0; j < channels; ++j)
    {
        auto* channel = block.getChannelPointer ((size_t) j);
        silenceNonFinite (channel, samples);
        convolvers[(size_t) j]->process (channel, channel, samples);
    }
    historyClear = false;
}

template <bool FullyWet>
void RTSingleReverb<FullyWet>::process (const FXContextNonReplacing& context)
{
    const auto& in = context.getInputBlock();
    auto& out = context.getOutputBlock();
    const auto channels = juce::jmin ((int) in.getNumChannels(), (int) out.getNumChannels(), (int) convolvers.size());
    const auto samples = juce::jmin (in.getNumSamples(), out.getNumSamples());

    for (int j = 0; j < channels; ++j)
    {
        const auto* source = in.getChannelPointer ((size_t) j);
        auto* channel = out.getChannelPointer ((size_t) j);
        if (source != channel)
            std::copy (source, source + samples, channel);
        silenceNonFinite (channel, samples);
        convolvers[(size_t) j]->process (channel, channel, samples);
    }
    historyClear = false;
}

template <bool FullyWet>
void RTSingleReverb<FullyWet>::processBypassed (const FXContext& context)
{
    clearHistoryOnce();
    FX::processBypassed (context);
}

template <bool FullyWet>
void RTSingleReverb<FullyWet>::processBypassed (const FXContextNonReplacing& context)
{
    clearHistoryOnce();
    FX::processBypassed (context);
}

template <bool FullyWet>
void RTSingleReverb<FullyWet>::clearHistoryOnce() noexcept
{
    if (historyClear)
        return;
    for (auto& convolver : convolvers)
        convolver->clearHistory();
    historyClear = true;
}

template class RTSingleReverb<true>;
