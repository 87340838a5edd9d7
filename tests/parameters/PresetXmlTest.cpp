/*
 * Tests how processor state and presets become XML and back, and the XmlSafety checks that text
 * passes before JUCE's parser sees it. A saved state block holds a little-endian magic value, a
 * little-endian length, the UTF-8 document and one zero byte; stateText strips that wrapping so
 * that documents compare as strings. ProcessorHarness saves and loads such blocks through the
 * processor, and StateBlock::wrap builds one around any text, so hand-written, foreign and
 * malformed documents can be fed in. A load that cannot be read must leave the saved state byte
 * for byte as before.
 */
#include "parameters/XmlSafety.h"
#include "ProcessorHarness.h"
#include "StateBlock.h"

#include <gtest/gtest.h>
#include <cstring>

namespace
{
juce::String stateText (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes and drops the trailing zero: a 100-byte block gives 91 characters.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}
} // namespace

TEST (PresetXml, NumberTextsFollowTheDoubleRule)
{
    struct Case { double value; const char* text; };
    // A float widened to double prints every digit of that double, whole values keep .0, and very
    // small or large values switch to exponent form with no plus sign; 0.00005 stays positional.
    const Case cases[] = { { (double) 0.74f, "0.7400000095367432" }, { (double) 0.3f, "0.300000011920929" },
                           { (double) 0.01f, "0.009999999776482582" }, { 0.25, "0.25" }, { 0.0, "0.0" },
                           { -6.0, "-6.0" }, { 1.0, "1.0" }, { 12.5, "12.5" }, { 3.3e-6, "3.3e-6" },
                           { 2.5e7, "2.5e7" }, { 0.00005, "0.00005" } };
    for (auto c : cases)
    {
        juce::XmlElement e ("x");
        e.setAttribute ("v", c.value);
        EXPECT_EQ (e.getStringAttribute ("v"), c.text) << c.value;
    }
}

TEST (PresetXml, StateDocumentIsExactAndRoundTripsEveryFloat)
{
    ProcessorHarness a;
    a.value<powerIndex>().setPlainValueAndNotify (0.74f, true);
    a.value<inputGainIndex>().setPlainValueAndNotify (-6.0f, true);
    a.value<genderIndex>().setPlainValueAndNotify (true, true);
    // The ampersand and quotes exercise attribute escaping.
    a.processor.getCurrentPreset().setName ("Tom & \"Jerry\"");
    // The switch is saved as Bypass on the root; the inner element's bypass stays 0.
    a.processor.setBypassSwitch (true);

    const auto block = a.saveState();
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length counts only the document text: the block size less the 8 header bytes and the
    // trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The inner element carries both gains, which a preset file leaves out.
    EXPECT_EQ (stateText (block),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Ferolune Bypass=\"1\"><Ferolune name=\"Tom &amp; &quot;Jerry&quot;\" "
               "Power=\"0.7400000095367432\" Focus=\"0.1500000059604645\" Fat=\"0.1500000059604645\" "
               "Doubler=\"0.1500000059604645\" Reverb=\"0.1500000059604645\" Delay=\"0.1500000059604645\" "
               "Clarity=\"0.1500000059604645\" De-Ess=\"0.1500000059604645\" Gender=\"1\" Input_Gain=\"-6.0\" "
               "Output_Gain=\"0.0\" bypass=\"0\"/></Ferolune>");

    ProcessorHarness b;
    b.loadState (block);
    EXPECT_EQ (b.value<powerIndex>().getPlainValue(), 0.74f);
    EXPECT_EQ (b.value<inputGainIndex>().getPlainValue(), -6.0f);
    EXPECT_TRUE (b.value<genderIndex>().getPlainValue());
    EXPECT_EQ (b.processor.getCurrentPreset().getName(), "Tom & \"Jerry\"");
    EXPECT_TRUE (b.processor.isBypassSwitchOn());
    // Saving again gives identical bytes, so no float changed on its way through text.
    EXPECT_EQ (b.saveState(), block);
}

TEST (PresetXml, AttributeReadingRules)
{
    struct Case { const char* element; float power; float inputGain; bool gender; bool bypass; };
    // Each element is wrapped in a Ferolune root below. Out-of-range values clamp (Power 3 to 1,
    // Input_Gain -40 to -20, inf to 20); a non-number or nan gives 0; leading blanks and trailing
    // junk are ignored. Bypass reads 192 and -3 as on but the word true as off, while Gender
    // accepts true and yes.
    const Case cases[] = {
        { "<Ferolune Power=\"3\" Input_Gain=\"-40\"/>", 1.0f, -20.0f, false, false },          // clamped; missing -> defaults
        { "<Ferolune Power=\"abc\" Input_Gain=\"x\" Gender=\"true\" bypass=\"192\"/>", 0.0f, 0.0f, true, true },
        { "<Ferolune Power=\"nan\" Input_Gain=\"inf\" Gender=\"yes\" bypass=\"true\"/>", 0.0f, 20.0f, true, false },
        { "<Ferolune Power=\"  0.5xyz\" Gender=\"0\" bypass=\" -3\"/>", 0.5f, 0.0f, false, true },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.element);
        ProcessorHarness h;
        h.loadState (StateBlock::wrap (juce::String ("<Ferolune>") + c.element + "</Ferolune>"));
        EXPECT_FLOAT_EQ (h.value<powerIndex>().getPlainValue(), c.power);
        EXPECT_FLOAT_EQ (h.value<inputGainIndex>().getPlainValue(), c.inputGain);
        // Focus is never named and each harness starts fresh, so it must read its 0.15 default.
        EXPECT_FLOAT_EQ (h.value<focusIndex>().getPlainValue(), 0.15f);
        EXPECT_EQ (h.value<genderIndex>().getPlainValue(), c.gender);
        EXPECT_EQ (h.processor.getPreset().bypass.load(), c.bypass);
    }
}

TEST (PresetXml, UnreadableStateChangesNothing)
{
    ProcessorHarness h;
    h.value<powerIndex>().setPlainValueAndNotify (0.6f, true);
    h.processor.getCurrentPreset().setName ("kept");
    const auto before = h.saveState();

    auto truncated = before;
    // Half the block, so the length field claims more text than is present.
    truncated.setSize (before.getSize() / 2);
    auto wrongMagic = before;
    // Flips bits of the first byte so the magic no longer matches.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x5a;
    auto zeroLength = before;
    // Zeroes the length field while keeping the text.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);

    juce::String deep;
    // 100000 opening tags, far deeper than the nesting parse allows.
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    // Also an empty block and one holding only the magic value's four bytes, with no length or
    // text.
    const juce::MemoryBlock cases[] = { {}, juce::MemoryBlock ("\x56\x43\x32\x21", 4), truncated, wrongMagic,
                                        zeroLength, StateBlock::wrap ("not xml at all"), StateBlock::wrap (deep) };
    for (const auto& blob : cases)
    {
        h.loadState (blob);
        // Every failed load must leave the parameters, name and switch as they were, so the bytes
        // match the earlier save exactly.
        EXPECT_EQ (h.saveState(), before);
    }
    // A null pointer with size zero goes straight to the processor and changes nothing either.
    h.processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (h.saveState(), before);
}

TEST (PresetXml, ForeignRootOnlyAppliesItsBypassAttribute)
{
    ProcessorHarness h;
    h.value<powerIndex>().setPlainValueAndNotify (0.6f, true);
    // Only a root named Ferolune has its child read, but any root passes its Bypass attribute to
    // the switch.
    h.loadState (StateBlock::wrap ("<Other Bypass=\"1\"><Ferolune Power=\"0.1\" name=\"x\"/></Other>"));
    EXPECT_TRUE (h.processor.isBypassSwitchOn());
    EXPECT_FLOAT_EQ (h.value<powerIndex>().getPlainValue(), 0.6f);
    // The name stays empty, so the child's name x was not applied.
    EXPECT_EQ (h.processor.getCurrentPreset().getName(), "");

    // Without the attribute the switch keeps its value.
    h.loadState (StateBlock::wrap ("<Ferolune><Ferolune Power=\"0.2\"/></Ferolune>"));
    EXPECT_TRUE (h.processor.isBypassSwitchOn());
    // The child is read here because the root is Ferolune.
    EXPECT_FLOAT_EQ (h.value<powerIndex>().getPlainValue(), 0.2f);
}

TEST (PresetXml, PresetBoxPartIsKeptWithOrWithoutAnEditor)
{
    ProcessorHarness a;
    // The preset box's folder and loaded entry, kept in the processor's state whether or not an
    // editor exists.
    a.processor.getCurrentPreset().setBoxState ({ "/tmp/some folder", "My Take" });
    const auto saved = a.saveState();
    // Saved as a PresetHandler element inside the root: the folder as an attribute, the entry as a
    // Preset child.
    EXPECT_TRUE (stateText (saved).contains ("<PresetHandler PresetFolder=\"/tmp/some folder\"><Preset Name=\"My Take\"/></PresetHandler>"));

    ProcessorHarness b;
    b.loadState (saved);
    EXPECT_TRUE (b.processor.getCurrentPreset().getBoxState() == (PresetBoxState { "/tmp/some folder", "My Take" }));

    // An older project without the element leaves the box's part alone.
    b.loadState (StateBlock::wrap ("<Ferolune><Ferolune Power=\"0.3\"/></Ferolune>"));
    EXPECT_EQ (b.processor.getCurrentPreset().getBoxState().loadedEntry, "My Take");

    // What the element leaves out stays as it was: a missing folder would
    // otherwise drop the whole element from the next save.
    struct Case { const char* element; PresetBoxState expected; };
    // The cases run in order on one harness, so each builds on the last: the third keeps Third,
    // loaded by the second case, because its element has no Preset child. An empty folder counts
    // as missing.
    const Case cases[] = {
        { "<PresetHandler><Preset Name=\"Other\"/></PresetHandler>", { "/tmp/some folder", "Other" } },
        { "<PresetHandler PresetFolder=\"\"><Preset Name=\"Third\"/></PresetHandler>", { "/tmp/some folder", "Third" } },
        { "<PresetHandler PresetFolder=\"/tmp/elsewhere\"/>", { "/tmp/elsewhere", "Third" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.element);
        b.loadState (StateBlock::wrap (juce::String ("<Ferolune><Ferolune Power=\"0.3\"/>") + c.element + "</Ferolune>"));
        EXPECT_TRUE (b.processor.getCurrentPreset().getBoxState() == c.expected);
        // The element is written again after each such load, because the folder is never left
        // empty.
        EXPECT_TRUE (stateText (b.saveState()).contains ("<PresetHandler"));
    }
}

TEST (XmlSafety, NestingScanCountsOnlyElementsThatStayOpen)
{
    // With limit 1 only a is open: the <> in a quoted value, the self-closed b and c, the comment
    // and the declaration add no depth.
    EXPECT_TRUE (XmlSafety::nestingIsWithin ("<?xml version=\"1.0\"?><a><b x=\"<>\"/><c/><!-- <d> --></a>", 1));
    // a and b are open at once when c appears, a depth of 2, so limit 1 fails and limit 2 passes.
    EXPECT_FALSE (XmlSafety::nestingIsWithin ("<a><b><c/></b></a>", 1));
    EXPECT_TRUE (XmlSafety::nestingIsWithin ("<a><b><c/></b></a>", 2));
    // parse refuses 40 levels even though the text is well-formed.
    EXPECT_EQ (XmlSafety::parse (juce::String::repeatedString ("<a>", 40) + juce::String::repeatedString ("</a>", 40)), nullptr);
}

// JUCE's parser steps one character past an unclosed hexadecimal reference:
// at the end of the text that is past the terminator (a fuzzer found it).
TEST (XmlSafety, UnclosedHexReferencesNeverReachTheParser)
{
    struct Case { const char* text; bool readable; };
    // Closed references, hexadecimal with either case of x and decimal, are accepted; only a
    // hexadecimal one left without ';' or with a non-hex digit is refused.
    const Case cases[] = {
        { "<a x=\"&#x41;&#X42;\"/>", true },
        { "<a>&#x41;&#66;</a>", true },
        { "<a>&#xD", false },        // cut off at the end of the text
        { "<a x=\"&#xD\"/>", false }, // not closed by ';'
        { "<a>&#x;</a>", true },     // empty, but closed: JUCE reads it as 0 and stays inside
        { "<a>&#xG;</a>", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (XmlSafety::hexReferencesAreClosed (c.text), c.readable) << c.text;
        if (! c.readable)
        {
            // Refused texts also go through parse, so its guard must act before JUCE's parser sees
            // them.
            EXPECT_EQ (XmlSafety::parse (juce::String (c.text)), nullptr) << c.text;
        }
    }
}

TEST (XmlSafety, TextWithTruncatedOrStrayUtf8NeverReachesTheParser)
{
    struct Case { const char* bytes; bool wellFormed; };
    const Case cases[] = {
        { "<a x=\"\xc3\xa9\"/>", true },              // two-byte character
        { "<a x=\"\xe2\x82\xac\xf0\x9f\x8e\xa4\"/>", true }, // three- and four-byte characters
        { "<a/>\xe2\x82", false },                    // sequence cut off by the end
        { "<a/>\xc3", false },
        { "<a x=\"\x80\"/>", false },                 // stray continuation byte
        { "<a x=\"\xc3(\"/>", false },                // lead byte without its continuation
        { "<a x=\"\xf8\x88\x80\x80\x80\"/>", false }, // five-byte lead
    };
    for (const auto& c : cases)
    {
        const auto size = std::strlen (c.bytes);
        EXPECT_EQ (XmlSafety::isWellFormedUtf8 (c.bytes, size), c.wellFormed) << c.bytes;

        // The same bytes inside host-state wrapping: refused, never over-read.
        juce::MemoryOutputStream blob;
        // Magic, length, bytes and a zero, so the bytes reach readWrappedState as host data would.
        blob.writeInt (0x21324356);
        blob.writeInt ((int) size + 1);
        blob.write (c.bytes, size);
        blob.writeByte (0);
        // A document comes back exactly when the bytes are well-formed, so the UTF-8 check also
        // covers wrapped host state.
        EXPECT_EQ (XmlSafety::readWrappedState (blob.getData(), (int) blob.getDataSize()) != nullptr, c.wellFormed) << c.bytes;
    }
}
