/*
 * These tests fuzz state loading. A saved state is randomly mutated and loaded, and whenever
 * XmlSafety's reader rejects the wrapped blob, saving again must give bytes identical to those
 * from before the load. Factory preset texts are also mutated, every text that still parses is
 * applied, and all parameters must stay finite.
 */
#include "parameters/FactoryPresets.h"
#include "ProcessorHarness.h"
#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Random edits of a valid document: byte flips, cuts, duplications, and
// insertions of XML punctuation, plus the occasional very deep nesting.
juce::MemoryBlock mutate (const juce::MemoryBlock& seed, std::mt19937& random)
{
    juce::MemoryBlock blob (seed);
    auto* bytes = static_cast<char*> (blob.getData());
    // Picks one of six edits: flip 1 to 8 bytes, truncate, insert a token, append a repeat, insert
    // deep nesting, or overwrite every byte.
    const auto kind = random() % 6;
    const auto size = blob.getSize();

    if (kind == 0)
        for (int i = 0, n = 1 + (int) (random() % 8); i < n; ++i)
            bytes[random() % size] = (char) random();
    else if (kind == 1)
        blob.setSize (random() % size);
    else if (kind == 2)
    {
        const char* tokens[] = { "<", ">", "/>", "\"", "&", "<a>", "</Ferolune>", "=\"nan\"", "\xff\xfe", "<!--" };
        const juce::String token (tokens[random() % std::size (tokens)]);
        // Insert and repeat offsets start at byte 8, leaving the first eight header bytes intact;
        // they assume the blob is longer than 8 bytes.
        blob.insert (token.toRawUTF8(), token.getNumBytesAsUTF8(), 8 + random() % (size - 8));
    }
    else if (kind == 3)
    {
        // Copy first: appending from the block's own storage would read freed memory.
        const juce::MemoryBlock repeated (bytes + 8, random() % (size - 8));
        blob.append (repeated.getData(), repeated.getSize());
    }
    else if (kind == 4)
    {
        juce::String deep;
        for (int i = 0, depth = 50 + (int) (random() % 5000); i < depth; ++i)
            deep << "<Ferolune>";
        // This nests 50 to 5049 levels deep.
        blob.insert (deep.toRawUTF8(), deep.getNumBytesAsUTF8(), 8 + random() % (size - 8));
    }
    else
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) random();
    return blob;
}
} // namespace

// Every mutated state either loads as a valid document would or changes
// nothing; none crashes. Runs under the sanitizers too.
TEST (StateFuzz, MutatedStateBlobsNeverCrashAndInvalidOnesChangeNothing)
{
    ProcessorHarness h;
    h.value<powerIndex>().setPlainValueAndNotify (0.42f, true);
    // The preset box state gives the seed more than parameter values to lose on a bad load.
    h.processor.getCurrentPreset().setBoxState ({ "/tmp/presets", "Mine" });
    const auto seed = h.saveState();

    std::mt19937 random (1234);
    int rejected = 0;
    constexpr int runs = scaledRunCount (100000);
    for (int run = 0; run < runs; ++run)
    {
        const auto blob = mutate (seed, random);
        // Comparing saves made before and after the load detects any change, including a partial
        // one.
        const auto before = h.saveState();
        h.loadState (blob);
        const auto after = h.saveState();

        const bool parses = XmlSafety::readWrappedState (blob.getData(), (int) blob.getSize()) != nullptr;
        if (! parses)
        {
            ++rejected;
            ASSERT_EQ (before, after) << "run " << run;
        }
        // Restores the seed after a load that changed the state, so each run mutates from the same
        // state.
        if (after != seed)
            h.loadState (seed);
    }
    // Over a quarter of the runs must be rejected, which proves that the rejection path is
    // actually exercised.
    EXPECT_GT (rejected, runs / 4);
}

TEST (StateFuzz, MutatedPresetTextsNeverCrash)
{
    ProcessorHarness h;
    std::mt19937 random (99);
    for (int run = 0; run < scaledRunCount (20000); ++run)
    {
        juce::String text (FactoryPresets::texts[random() % FactoryPresets::count]);
        juce::MemoryBlock blob (text.toRawUTF8(), text.getNumBytesAsUTF8());
        // Eight zero bytes stand in front of the text so that mutate's edits, which begin at
        // offset 8, reach the text itself; they are stripped again below.
        juce::MemoryBlock header ("\0\0\0\0\0\0\0\0", 8);
        header.append (blob.getData(), blob.getSize());
        const auto mutated = mutate (header, random);
        // A truncation can cut away all of the text, leaving nothing to parse.
        if (mutated.getSize() <= 8)
            continue;
        const auto mutatedText = juce::String::fromUTF8 (static_cast<const char*> (mutated.getData()) + 8, (int) mutated.getSize() - 8);
        if (auto root = XmlSafety::parse (mutatedText))
            h.processor.getPreset().applyPreset (*root);
    }
    // Whatever preset was applied, every normalised value must still be a finite number.
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE (std::isfinite (h.parameter (i).getValue()));
}
