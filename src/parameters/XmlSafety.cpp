#include "parameters/XmlSafety.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace XmlSafety
{
bool nestingIsWithin (const juce::String& text, int maxDepth)
{
    // Scans the UTF-8 bytes: every character that matters here is ASCII, and
    // ASCII bytes never occur inside a multi-byte sequence, so malformed text
    // cannot make the scan step past the end.
    int depth = 0;
    for (const char* p = text.toRawUTF8(); *p != 0;)
    {
        if (*p++ != '<')
            continue;

        const auto first = *p;
        if (first == '/')
        {
            depth = juce::jmax (0, depth - 1);
            continue;
        }

        // Declarations, comments, CDATA and processing instructions do not nest.
        const bool opensElement = first != '?' && first != '!';

        // Walk to the end of the tag, skipping quoted attribute values.
        char quote = 0, previous = 0;
        for (; *p != 0; ++p)
        {
            const auto c = *p;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
            previous = c;
        }

        if (opensElement && previous != '/' && ++depth > maxDepth)
            return false;
    }

    return true;
}

bool readDecimalSwitch (const juce::String& text) noexcept
{
    const char* p = text.toRawUTF8();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    if (*p == '-' || *p == '+')
        ++p;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (*p != '0')
            return true;
    return false;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (! nestingIsWithin (text))
        return nullptr;
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;
    return parse (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> readWrappedState (const void* data, int sizeInBytes)
{
    // The wrapping of copyXmlToBinary: 4-byte magic, 4-byte length, text, zero byte.
    constexpr juce::uint32 magic = 0x21324356;
    constexpr int headerSize = 8;

    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declaredLength <= 0)
        return nullptr;

    const auto length = juce::jmin (sizeInBytes - headerSize, declaredLength);
    const auto text = juce::String::fromUTF8 (bytes + headerSize, length);
    if (! nestingIsWithin (text))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
} // namespace XmlSafety
