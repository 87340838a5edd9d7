/*
 * Finds the plug-in's own XML document inside a host-saved state and can rewrite it while keeping
 * every surrounding byte. visit works through nested layers. If the block is JUCE wrapped XML with
 * the plug-in root tag, it goes to the edit callback; otherwise its text, or the raw block, is
 * scanned by visitTokens. visitTokens decodes base64 tokens and recurses into them, and when a
 * deeper layer reports an edit it re-encodes the token in place, so each enclosing layer is
 * rebuilt on the way out. Both public functions run visit on a copy.
 */
#include "EmbeddedState.h"

#include <optional>
#include <string>

namespace
{
// JUCE's wrapped XML: this magic number, a 32-bit length, the UTF-8 text and a 0.
constexpr juce::uint32 wrappedXmlMagic = 0x21324356;
constexpr size_t wrappedXmlHeader = 8;
const juce::String pluginRootTag ("Ferolune");
const juce::String base64Characters (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
// Host state, then the component or port state, then the plug-in's blob.
constexpr int maxNesting = 4;

using Edit = std::function<void (juce::MemoryBlock& pluginBlob)>;

struct WrappedXml
{
    juce::String text;
    size_t totalSize; // header, text and terminator
};

std::optional<WrappedXml> readWrappedXml (const juce::MemoryBlock& data)
{
    // length counts the terminating 0, so zero is rejected and the text is length - 1 bytes. For
    // example, length 5 gives 4 text bytes and totalSize 13.
    if (data.getSize() <= wrappedXmlHeader)
        return std::nullopt;
    const auto* bytes = static_cast<const char*> (data.getData());
    if (juce::ByteOrder::littleEndianInt (bytes) != wrappedXmlMagic)
        return std::nullopt;
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0 || wrappedXmlHeader + length > data.getSize())
        return std::nullopt;
    return WrappedXml { juce::String::fromUTF8 (bytes + wrappedXmlHeader, (int) length - 1), wrappedXmlHeader + length };
}

juce::MemoryBlock wrapXml (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) wrappedXmlMagic);
    // The written length includes the terminator, which readWrappedXml subtracts again.
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

bool visit (juce::MemoryBlock& data, const Edit& edit, int depth);

bool isBase64Character (char c) { return c != 0 && base64Characters.containsChar ((juce::juce_wchar) (unsigned char) c); }
bool isDigit (char c) { return c >= '0' && c <= '9'; }

// Finds JUCE base64 tokens ("<digits>.<chars>") in the UTF-8 text and visits
// what they decode to; the first one holding the plug-in's blob is
// re-encoded in place.
bool visitTokens (std::string& text, const Edit& edit, int depth)
{
    const auto length = text.size();
    for (size_t start = 0; start < length; ++start)
    {
        // A token starts only at a digit not preceded by a base64 character, so digits inside
        // another token's body are never taken as a size prefix.
        if (! isDigit (text[start]) || (start > 0 && isBase64Character (text[start - 1])))
            continue;

        auto end = start;
        while (end < length && isDigit (text[end]))
            ++end;
        // A '.' must follow the digits. Since '.' is in the base64 alphabet, the next loop takes
        // it and the body together.
        if (end >= length || text[end] != '.')
            continue;
        while (end < length && isBase64Character (text[end]))
            ++end;

        juce::MemoryBlock decoded;
        // Tokens that fail to decode or hold no plug-in document are skipped whole: start jumps to
        // end before the loop's increment.
        if (decoded.fromBase64Encoding (text.substr (start, end - start)) && visit (decoded, edit, depth + 1))
        {
            // The re-encoded token may differ in length, so the function returns at once rather
            // than scanning with a stale length.
            text.replace (start, end - start, decoded.toBase64Encoding().toStdString());
            return true;
        }
        start = end;
    }
    return false;
}

bool visit (juce::MemoryBlock& data, const Edit& edit, int depth)
{
    if (depth > maxNesting)
        return false;

    if (auto wrapped = readWrappedXml (data))
    {
        if (const auto root = juce::parseXML (wrapped->text); root != nullptr && root->hasTagName (pluginRootTag))
        {
            edit (data);
            return true;
        }

        auto text = wrapped->text.toStdString();
        if (! visitTokens (text, edit, depth))
            return false;
        // The rebuilt wrapper carries the new text's length, and any bytes after the original
        // wrapped XML are appended unchanged.
        auto rebuilt = wrapXml (juce::String::fromUTF8 (text.data(), (int) text.size()));
        rebuilt.append (static_cast<const char*> (data.getData()) + wrapped->totalSize, data.getSize() - wrapped->totalSize);
        data = rebuilt;
        return true;
    }

    // Not wrapped XML, so the whole block is scanned as text.
    std::string text (static_cast<const char*> (data.getData()), data.getSize());
    if (! visitTokens (text, edit, depth))
        return false;
    data.replaceAll (text.data(), text.size());
    return true;
}
} // namespace

namespace EmbeddedState
{
std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& hostState)
{
    std::unique_ptr<juce::XmlElement> document;
    auto copy = hostState;
    // edit only runs on a blob that readWrappedXml has accepted, so the dereference holds. The
    // edited copy is discarded, and document stays null when nothing is found.
    visit (copy, [&] (juce::MemoryBlock& blob) { document = juce::parseXML (readWrappedXml (blob)->text); }, 0);
    return document;
}

juce::MemoryBlock withPluginDocument (const juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& change)
{
    auto copy = hostState;
    const auto found = visit (copy, [&] (juce::MemoryBlock& blob) {
        const auto wrapped = readWrappedXml (blob);
        auto document = juce::parseXML (wrapped->text);
        change (*document);
        juce::MemoryBlock rebuilt;
        juce::AudioProcessor::copyXmlToBinary (*document, rebuilt);
        // The wrapper may keep data of its own after the document (JUCE's VST3 client does).
        rebuilt.append (static_cast<const char*> (blob.getData()) + wrapped->totalSize, blob.getSize() - wrapped->totalSize);
        blob = rebuilt;
    }, 0);
    // An empty block tells the caller that no plug-in document was found.
    return found ? copy : juce::MemoryBlock();
}
} // namespace EmbeddedState
