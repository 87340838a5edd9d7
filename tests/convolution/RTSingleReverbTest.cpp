/*
 * Tests the real-time single convolution reverb stage by building small 16-bit WAV responses in
 * memory and running audio through the stage block by block. makeWav writes a 44-byte RIFF header
 * followed by interleaved samples. ReverbRig prepares a Reverb for a channel count and block size,
 * then cuts a whole signal into sub-blocks of that size for process. The tests cover the bundled
 * response asset's header and decoded levels, per-channel routing, tail length, bypass and
 * zero-block-size behaviour, rejection of broken files, and non-finite input samples, which are
 * expected to act like zeros.
 */
#include "convolution/RTSingleReverb.h"
#include "fx/Chain.h"
#include "ConvolutionReference.h"

#include <FeroluneData.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace convolution_reference;
using Reverb = RTSingleReverb<true>;

namespace
{
// Appends the low 16 bits of value, low byte first as WAV requires; negative samples keep their
// two's-complement bytes through the masks.
void put16 (std::vector<char>& bytes, int value)
{
    bytes.push_back ((char) (value & 0xff));
    bytes.push_back ((char) ((value >> 8) & 0xff));
}

// Appends all four bytes of value, least significant first.
void put32 (std::vector<char>& bytes, juce::uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((char) ((value >> shift) & 0xff));
}

// A 16-bit PCM WAV file; channels[c][n] in -1..1. The channel count in the
// header can be forced, to build broken files.
std::vector<char> makeWav (const std::vector<std::vector<float>>& channels, int headerChannels = -1)
{
    // An empty channel list gives zero frames, and every channel is read as if it had
    // channels[0]'s length.
    const auto numChannels = (int) channels.size();
    const auto frames = channels.empty() ? 0 : (int) channels[0].size();
    if (headerChannels < 0)
        headerChannels = numChannels;

    std::vector<char> data;
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < numChannels; ++c)
            put16 (data, juce::jlimit (-32768, 32767, (int) std::lround (channels[(size_t) c][(size_t) n] * 32768.0f)));

    std::vector<char> bytes { 'R', 'I', 'F', 'F' };
    // The RIFF size counts everything after this field: the 4-byte WAVE tag, the 24-byte fmt chunk
    // and the 8-byte data header make 36, plus the sample bytes.
    put32 (bytes, (juce::uint32) (36 + data.size()));
    for (char ch : std::string ("WAVEfmt "))
        bytes.push_back (ch);
    // An fmt chunk size of 16 and format tag 1 mark plain PCM.
    put32 (bytes, 16);
    put16 (bytes, 1);
    // A forced channel count also feeds the byte rate and block align, so with headerChannels 0
    // both of those become 0 as well.
    put16 (bytes, headerChannels);
    // Every generated file claims 44100 Hz whatever the rig's rate; byte rate is rate x 2 bytes x
    // channels, e.g. 176400 for stereo.
    put32 (bytes, 44100);
    put32 (bytes, (juce::uint32) (44100 * 2 * headerChannels));
    put16 (bytes, 2 * headerChannels);
    put16 (bytes, 16);
    for (char ch : std::string ("data"))
        bytes.push_back (ch);
    // The data size is frames x channels x 2 bytes, e.g. 12 for the three-frame stereo response.
    put32 (bytes, (juce::uint32) data.size());
    bytes.insert (bytes.end(), data.begin(), data.end());
    return bytes;
}

// A stereo test response, exact in 16 bits: left halves the signal, right
// quarters it one sample late.
std::vector<char> stereoTestResponse()
{
    // Frames are interleaved, so the left 0.5 sits at frame 0 and the right 0.25 at frame 1;
    // convolving gives out[0][n] = 0.5 x in[0][n] and out[1][n] = 0.25 x in[1][n-1].
    return makeWav ({ { 0.5f, 0.0f, 0.0f }, { 0.0f, 0.25f, 0.0f } });
}

struct ReverbRig
{
    // The buffer keeps at least one sample so that a block size of 0 still yields a usable block,
    // while prepare receives the requested block size unchanged.
    ReverbRig (int channels, int blockSize, double rate = 48000.0)
        : buffer (channels, juce::jmax (1, blockSize)), block (buffer), context (block, nullptr)
    {
        reverb.sampleRate = (float) rate;
        reverb.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
    }

    // Loads the bundled VocalRoom response and returns whatever loadResponse reports.
    bool loadBuiltIn() { return reverb.loadResponse (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize); }

    // Runs input[c] through the stage block by block and returns the output.
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input)
    {
        // All input channels are taken to be as long as channel 0, and input may not hold more
        // channels than the buffer.
        const auto length = input[0].size();
        const auto blockLength = (size_t) buffer.getNumSamples();
        std::vector<std::vector<float>> output (input.size(), std::vector<float> (length));
        // The last sub-block is shorter when length is not a multiple of the block size, e.g. 300
        // samples in blocks of 64 end with 44. Processing is in place, so each sub-block is filled
        // with input first and copied out afterwards.
        for (size_t start = 0; start < length; start += blockLength)
        {
            const auto count = std::min (blockLength, length - start);
            auto sub = block.getSubBlock (0, count);
            // A context is built per sub-block so process sees exactly count samples.
            FXContext subContext (sub, nullptr);
            for (size_t c = 0; c < input.size(); ++c)
                std::copy (input[c].begin() + (std::ptrdiff_t) start, input[c].begin() + (std::ptrdiff_t) (start + count), sub.getChannelPointer (c));
            reverb.process (subContext);
            for (size_t c = 0; c < input.size(); ++c)
                std::copy (sub.getChannelPointer (c), sub.getChannelPointer (c) + count, output[c].begin() + (std::ptrdiff_t) start);
        }
        return output;
    }

    Reverb reverb;
    juce::AudioBuffer<float> buffer;
    juce::dsp::AudioBlock<float> block;
    FXContext context;
};

// Largest absolute sample from index from to the end; 0 for an empty or all-zero range.
float peak (const std::vector<float>& x, size_t from = 0)
{
    float result = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        result = std::max (result, std::abs (x[i]));
    return result;
}

// Reads little-endian header fields; memcpy avoids unaligned access, and the swap acts only on
// big-endian hosts.
juce::uint32 read32 (const char* p) { juce::uint32 v; std::memcpy (&v, p, 4); return juce::ByteOrder::swapIfBigEndian (v); }
juce::uint16 read16 (const char* p) { juce::uint16 v; std::memcpy (&v, p, 2); return juce::ByteOrder::swapIfBigEndian (v); }
} // namespace

TEST (ImpulseResponseAsset, IsA24BitStereoWavOf66002Frames)
{
    const char* bytes = FeroluneData::VocalRoom_wav;
    // The header checks below assume a single fmt chunk followed directly by data, at the fixed
    // offsets 12, 20 and 36.
    ASSERT_EQ (FeroluneData::VocalRoom_wavSize, 396056);
    EXPECT_EQ (std::string (bytes, 4), "RIFF");
    // The RIFF size is the whole file minus the 8-byte RIFF tag and size field.
    EXPECT_EQ (read32 (bytes + 4), 396056u - 8u);
    EXPECT_EQ (std::string (bytes + 8, 8), "WAVEfmt ");
    EXPECT_EQ (read32 (bytes + 16), 16u);
    EXPECT_EQ (read16 (bytes + 20), 1u);      // PCM
    EXPECT_EQ (read16 (bytes + 22), 2u);      // channels
    EXPECT_EQ (read32 (bytes + 24), 44100u);  // frames per second
    // 44100 frames x 2 channels x 3 bytes.
    EXPECT_EQ (read32 (bytes + 28), 264600u); // bytes per second
    EXPECT_EQ (read16 (bytes + 32), 6u);      // block align
    EXPECT_EQ (read16 (bytes + 34), 24u);     // bits
    EXPECT_EQ (std::string (bytes + 36, 4), "data");
    EXPECT_EQ (read32 (bytes + 40), 396012u); // 66002 frames x 6 bytes
}

TEST (ImpulseResponseAsset, DecodesToTheLevelsTheChainReliesOn)
{
    ReverbRig rig (2, 512);
    ASSERT_TRUE (rig.loadBuiltIn());
    ASSERT_EQ (rig.reverb.getResponseChannels(), 2);
    ASSERT_EQ (rig.reverb.getResponseLength(), 66002);

    // The decoded response comes back out of the convolver for an impulse.
    std::vector<std::vector<float>> input (2, std::vector<float> (66002 + 512, 0.0f));
    // Unit impulse at sample 0 on both channels; the input runs 512 samples past the response
    // length, so every response sample reaches the output.
    input[0][0] = input[1][0] = 1.0f;
    const auto response = rig.run (input);

    // Each channel has its own expected peak, and both share an energy norm of 5.3, the square
    // root of the summed squares.
    const float expectedPeaks[] = { 0.53f, 0.44f };
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        const auto& h = response[(size_t) c];
        double sumOfSquares = 0.0;
        for (auto v : h)
            sumOfSquares += (double) v * v;
        EXPECT_NEAR (peak (h), expectedPeaks[c], 0.01f);
        EXPECT_NEAR (std::sqrt (sumOfSquares), 5.3, 0.05);
        // Nothing is trimmed: the final samples stay above the 1e-6 threshold.
        for (size_t i = 66002 - 16; i < 66002; ++i)
            ASSERT_GT (std::abs (h[i]), 1.0e-6f) << "sample " << i;
    }
}

TEST (RTSingleReverb, EachOutputChannelHearsOnlyItsOwnInput)
{
    // Two different signals, so any cross-talk between the channels would show.
    const auto left = noise (300, 1), right = noise (300, 2);
    const std::vector<float> silence (300, 0.0f);

    // Hosts announcing tiny blocks get larger partitions: still no latency.
    for (const int blockSize : { 64, 1, 3 })
    {
        // A block of 64 leaves a final 44-sample block, and sizes 1 and 3 are far smaller than any
        // partition, yet the output must match with no delay.
        ReverbRig rig (2, blockSize);
        // stereoTestResponse is called twice, so data() and size() come from two temporaries with
        // equal content; the pointer stays valid until the full expression ends.
        ASSERT_TRUE (rig.reverb.loadResponse (stereoTestResponse().data(), stereoTestResponse().size()));

        const auto both = rig.run ({ left, right });
        for (size_t i = 0; i < 300; ++i)
        {
            ASSERT_NEAR (both[0][i], 0.5f * left[i], 1e-6f) << "block " << blockSize << ", sample " << i;
            // The right channel is one sample late, so its first output is 0 and each later one is
            // a quarter of the previous right input.
            ASSERT_NEAR (both[1][i], i == 0 ? 0.0f : 0.25f * right[i - 1], 1e-6f) << "block " << blockSize << ", sample " << i;
        }
    }

    ReverbRig leftOnly (2, 64);
    ASSERT_TRUE (leftOnly.reverb.loadResponse (stereoTestResponse().data(), stereoTestResponse().size()));
    const auto out = leftOnly.run ({ left, silence });
    // With silent right input, the right output must be exactly zero, so nothing of the left leaks
    // across.
    EXPECT_EQ (peak (out[1]), 0.0f);
}

TEST (RTSingleReverb, ChannelMappingPicksTheResponseChannel)
{
    Reverb reverb;
    // Three host channels against a two-channel response, to see which response channel each host
    // channel gets.
    reverb.prepare ({ 48000.0, 64, 3 });
    ASSERT_TRUE (reverb.loadResponse (stereoTestResponse().data(), stereoTestResponse().size()));
    struct Case { int mapping, channel, expected; };
    // For mapping 0, host channel 2 gets response 0; for mapping 1 it gets response 1; mapping 5
    // sends host channel 1 to response 0.
    for (auto c : { Case { 0, 0, 0 }, Case { 0, 1, 1 }, Case { 0, 2, 0 },
                    Case { 1, 2, 1 }, Case { 1, 0, 0 }, Case { 5, 1, 0 } })
    {
        reverb.channelMapping = c.mapping;
        EXPECT_EQ (reverb.responseChannelFor (c.channel), c.expected) << "mapping " << c.mapping << ", channel " << c.channel;
    }
}

TEST (RTSingleReverb, MonoUsesResponseChannelZero)
{
    // With one host channel only response channel 0 applies, so the output is exactly half the
    // input with no delay.
    ReverbRig rig (1, 64);
    ASSERT_TRUE (rig.reverb.loadResponse (stereoTestResponse().data(), stereoTestResponse().size()));
    const auto input = noise (200, 3);
    const auto output = rig.run ({ input });
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (output[0][i], 0.5f * input[i], 1e-6f) << i;
}

TEST (RTSingleReverb, TailLastsTheResponseLengthAtTheHostRate)
{
    // The response is played unresampled: 66002 samples at 48 kHz last 1.375 s.
    ReverbRig rig (2, 512, 48000.0);
    // 66002 / 48000 = 1.375 s, while playing at the file's 44100 Hz would give about 1.497 s, so
    // the check tells the two apart.
    ASSERT_TRUE (rig.loadBuiltIn());
    std::vector<std::vector<float>> input (2, std::vector<float> (72000, 0.0f));
    input[0][0] = input[1][0] = 1.0f;
    const auto output = rig.run (input);

    for (const auto& channel : output)
    {
        // Index of the last sample above 1e-6; last + 1 samples divided by the rate gives the
        // tail's duration, which must be within 2 ms (96 samples).
        size_t last = 0;
        for (size_t i = 0; i < channel.size(); ++i)
            if (std::abs (channel[i]) > 1.0e-6f)
                last = i;
        EXPECT_NEAR ((double) (last + 1) / 48000.0, 1.375, 0.002);
    }
}

TEST (RTSingleReverb, BypassedBlockClearsTheTailOfALoudNote)
{
    // The stage runs inside a Chain, whose chainBypassed flag is set instead of the stage's own.
    Chain<Reverb> chain;
    chain.prepare ({ 48000.0, 256, 2 });
    ASSERT_TRUE (chain.get<0>().loadResponse (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize));

    juce::AudioBuffer<float> buffer (2, 256);
    juce::dsp::AudioBlock<float> block (buffer);
    FXContext context (block, nullptr);
    const auto note = noise (256, 9, 0.9f);

    // Eight full blocks of noise fill the reverb's history before checking that the output is
    // loud.
    for (int i = 0; i < 8; ++i)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, note.data(), 256);
        chain.process (context);
    }
    ASSERT_GT (buffer.getMagnitude (0, 256), 0.1f);

    // One bypassed block must leave historyClear set, and the four silent blocks that follow must
    // come out exactly zero, so no tail of the earlier note remains.
    chain.chainBypassed = true;
    buffer.clear();
    chain.process (context);
    EXPECT_TRUE (chain.get<0>().historyClear);

    chain.chainBypassed = false;
    for (int i = 0; i < 4; ++i)
    {
        buffer.clear();
        chain.process (context);
        ASSERT_EQ (buffer.getMagnitude (0, 256), 0.0f) << "block " << i;
    }
}

TEST (RTSingleReverb, BlockSizeZeroLeavesTheStageBypassedForGood)
{
    Chain<Reverb> chain;
    // A block size of 0 leaves the stage unbypassed after prepare but bypassed once a response is
    // loaded; from then on, process must leave the input bit-for-bit unchanged.
    chain.prepare ({ 48000.0, 0, 2 });
    auto& reverb = chain.get<0>();
    EXPECT_FALSE (reverb.bypassed);
    reverb.loadResponse (FeroluneData::VocalRoom_wav, (size_t) FeroluneData::VocalRoom_wavSize);
    EXPECT_TRUE (reverb.bypassed);

    juce::AudioBuffer<float> buffer (2, 64);
    // A ramp from 0.01 to 0.64 on both channels, so any change to any sample is caught.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, 0.01f * (float) (i + 1));
    juce::AudioBuffer<float> original;
    original.makeCopyOf (buffer);
    juce::dsp::AudioBlock<float> block (buffer);
    FXContext context (block, nullptr);
    chain.process (context);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));

    // A later prepare with a usable block size does not revive it.
    chain.prepare ({ 48000.0, 64, 2 });
    EXPECT_TRUE (reverb.bypassed);
}

TEST (RTSingleReverb, UnreadableResponsesLeaveTheStageSilent)
{
    // Each broken input is loaded over a good response, which checks that a failed load drops the
    // earlier response.
    const std::vector<char> garbage (600, 'x');
    // A one-channel WAV whose header claims 0 channels.
    const auto noChannels = makeWav ({ { 0.5f, 0.25f } }, 0);
    // Two empty channels give a header with a zero-length data chunk.
    const auto noFrames = makeWav ({ {}, {} });
    auto truncated = makeWav ({ noise (400, 4) });
    // Cut to 60 bytes: the 44-byte header survives, but the data chunk that declares 800 bytes
    // holds only 16.
    truncated.resize (60);
    auto lyingLength = makeWav ({ { 0.5f } });
    // Bytes 40 to 42 are the low three bytes of the data size field, making it 0x00ffffff.
    lyingLength[40] = lyingLength[41] = lyingLength[42] = (char) 0xff; // data chunk claims ~16 MB

    struct Case { const char* name; const std::vector<char>* bytes; };
    for (auto c : { Case { "not a WAV file", &garbage }, Case { "no bytes", nullptr },
                    Case { "no channels", &noChannels }, Case { "no frames", &noFrames },
                    Case { "truncated", &truncated }, Case { "data size beyond the file", &lyingLength } })
    {
        SCOPED_TRACE (c.name);
        ReverbRig rig (2, 64);
        // A response that loaded earlier is dropped by the failed load.
        ASSERT_TRUE (rig.reverb.loadResponse (stereoTestResponse().data(), stereoTestResponse().size()));

        // A null pointer with size 0 is the no-bytes case.
        const bool loaded = c.bytes != nullptr ? rig.reverb.loadResponse (c.bytes->data(), c.bytes->size())
                                               : rig.reverb.loadResponse (nullptr, 0);
        // A load may succeed on what remains of a partial file; then the test only requires a
        // non-empty response.
        if (loaded)
        {
            // A reader may accept what is there of a truncated file; it must still be usable.
            EXPECT_GT (rig.reverb.getResponseLength(), 0);
            continue;
        }
        // After a failed load the stage reports no response channels, is not bypassed, and outputs
        // exact silence for noise input.
        EXPECT_EQ (rig.reverb.getResponseChannels(), 0);
        EXPECT_FALSE (rig.reverb.bypassed);
        const auto output = rig.run ({ noise (200, 5), noise (200, 6) });
        EXPECT_EQ (peak (output[0]), 0.0f);
        EXPECT_EQ (peak (output[1]), 0.0f);
    }
}

TEST (RTSingleReverb, NonFiniteInputCountsAsSilenceInsteadOfPoisoningTheTail)
{
    ReverbRig rig (2, 64);
    ASSERT_TRUE (rig.reverb.loadResponse (stereoTestResponse().data(), stereoTestResponse().size()));

    auto left = noise (256, 3), right = noise (256, 4);
    // A NaN at left sample 10 and infinities of both signs at right samples 70 and 71.
    left[10] = std::numeric_limits<float>::quiet_NaN();
    right[70] = std::numeric_limits<float>::infinity();
    right[71] = -std::numeric_limits<float>::infinity();

    const auto out = rig.run ({ left, right });
    for (size_t i = 0; i < 256; ++i)
    {
        ASSERT_NEAR (out[0][i], i == 10 ? 0.0f : 0.5f * left[i], 1e-6f) << i;
        // Right output n holds 0.25 x right[n-1], with the non-finite inputs at 70 and 71 counted
        // as zero, so outputs 71 and 72 are zero and the samples after them stay finite.
        const auto previous = i == 0 || i == 71 || i == 72 ? 0.0f : right[i - 1];
        ASSERT_NEAR (out[1][i], 0.25f * previous, 1e-6f) << i;
    }
}
