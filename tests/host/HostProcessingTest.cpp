#include "HostFixture.h"

#include <algorithm>
#include <random>
#include <vector>

namespace
{
const double sampleRates[] { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
const int blockSizes[] { 1, 2, 3, 17, 64, 512, 4096 };

// What came out of a run: whether every sample was finite, and the RMS of
// the second half (after the chain has settled) of the quietest channel.
struct RunResult
{
    bool finite = true;
    double settledRms = 0.0;
};

// Feeds a 0.25 amplitude 440 Hz sine in blocks whose sizes nextSize() picks,
// `total` samples in all, on every channel the instance has.
RunResult runSine (juce::AudioPluginInstance& plugin, double rate, int total, const std::function<int()>& nextSize)
{
    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, 4096 * 2);
    juce::MidiBuffer midi;
    const auto step = juce::MathConstants<double>::twoPi * 440.0 / rate;

    RunResult result;
    std::vector<double> sums ((size_t) channels, 0.0);
    long counted = 0;
    for (int done = 0; done < total;)
    {
        const auto size = juce::jmin (nextSize(), total - done);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, size);
        for (int i = 0; i < size; ++i)
            for (int ch = 0; ch < channels; ++ch)
                block.setSample (ch, i, 0.25f * (float) std::sin (step * (done + i)));

        plugin.processBlock (block, midi);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < size; ++i)
            {
                const auto x = block.getSample (ch, i);
                result.finite = result.finite && std::isfinite (x);
                if (done + i >= total / 2)
                    sums[(size_t) ch] += (double) x * x;
            }
        counted += juce::jmax (0, done + size - juce::jmax (done, total / 2));
        done += size;
    }
    result.settledRms = counted > 0 ? std::sqrt (*std::min_element (sums.begin(), sums.end()) / (double) counted) : 0.0;
    return result;
}

// The sine's RMS is 0.177 (-15 dBFS); the chain at its defaults colours it,
// and while its equaliser still glides in it may sit 30 dB lower, but it
// must not lose it. -60 dBFS tells sound from silence with room either side.
constexpr double audibleRms = 0.001;

// Enough samples for the settled half to hold several blocks and periods.
// After a preparation the equaliser glides from its starting design to the
// settings for about a tenth of a second (less with blocks under 8 samples,
// whose glide steps come closer together), so the settled half starts later
// than that. Blocks under 8 samples also make the reverb's convolver use
// tiny partitions, about a millisecond per block, so those runs stay short.
int samplesFor (int blockSize, double rate)
{
    constexpr double settleSeconds = 0.25;
    return blockSize < 8 ? 1024 : juce::jmax (8 * blockSize, (int) (settleSeconds * rate));
}
} // namespace

class HostProcessing : public HostedPlugin
{
protected:
    static void reprepare (juce::AudioPluginInstance& plugin, double rate, int block)
    {
        plugin.releaseResources();
        plugin.prepareToPlay (rate, block);
    }
};

// Every rate with every block size of the table, each announced by
// prepareToPlay: finite, audible output at the defaults.
TEST_P (HostProcessing, EveryRateWithEveryFixedBlockSize)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    for (const auto rate : sampleRates)
        for (const auto size : blockSizes)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << size);
            reprepare (*plugin, rate, size);
            const auto result = runSine (*plugin, rate, samplesFor (size, rate), [size] { return size; });
            EXPECT_TRUE (result.finite);
            EXPECT_GT (result.settledRms, audibleRms);
        }
}

// Blocks of a random size between 1 and the announced 4096, a new size for
// every block, at every rate.
TEST_P (HostProcessing, ADifferentBlockSizeEveryBlock)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    std::mt19937 random (17);
    std::uniform_int_distribution<int> sizes (1, 4096);
    for (const auto rate : sampleRates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        reprepare (*plugin, rate, 4096);
        const auto result = runSine (*plugin, rate, (int) (rate / 2), [&] { return sizes (random); });
        EXPECT_TRUE (result.finite);
        EXPECT_GT (result.settledRms, audibleRms);
    }
}

// A host that hands over more samples than it announced. The plug-in cuts
// such blocks into pieces it was prepared for; LV2 hosts may do this.
TEST_P (HostProcessing, BlocksLargerThanAnnounced)
{
    if (juce::String (GetParam().name) == "VST3")
        GTEST_SKIP() << "VST3 forbids it, and JUCE's VST3 client copies every block into a buffer "
                        "of the announced size, so a larger block would overrun the wrapper's buffer";

    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    const int sizes[] { 1000, 256, 4096, 257, 3000 };
    int next = 0;
    const auto result = runSine (*plugin, 48000.0, 24000, [&] { return sizes[next++ % 5]; });
    EXPECT_TRUE (result.finite);
    EXPECT_GT (result.settledRms, audibleRms);
}

// Mono and stereo: the layout is taken (mono where the format can offer it)
// and the plug-in sounds on every channel.
TEST_P (HostProcessing, MonoAndStereoLayouts)
{
    const std::pair<juce::AudioChannelSet, int> layouts[] { { juce::AudioChannelSet::mono(), 1 }, { juce::AudioChannelSet::stereo(), 2 } };
    for (const auto& [set, channels] : layouts)
    {
        SCOPED_TRACE (set.getDescription());
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        plugin->releaseResources();
        const auto accepted = plugin->setBusesLayout (layout);
        EXPECT_EQ (accepted, channels == 2 || GetParam().offersMono);
        if (! accepted)
            continue;

        EXPECT_EQ (plugin->getTotalNumInputChannels(), channels);
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), channels);
        for (const auto size : { 1, 17, 512 })
        {
            SCOPED_TRACE (testing::Message() << "blocks of " << size);
            plugin->prepareToPlay (48000.0, size);
            const auto result = runSine (*plugin, 48000.0, samplesFor (size, 48000.0), [size] { return size; });
            EXPECT_TRUE (result.finite);
            EXPECT_GT (result.settledRms, audibleRms);
            plugin->releaseResources();
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostProcessing, ::testing::ValuesIn (hostedFormats), formatName);
