#include "parameters/XmlSafety.h"

#include <cmath>
#include <cstring>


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

bool instructionsOnlyBeforeRoot (const juce::String& text)
{
    // The root starts at the first '<' that opens neither an instruction nor a
    // declaration or comment (one inside a comment only moves it earlier).
    const char* root = text.toRawUTF8();
    while ((root = std::strchr (root, '<')) != nullptr && (root[1] == '?' || root[1] == '!'))
        ++root;
    return root == nullptr || std::strstr (root, "<?") == nullptr;
}

bool hexReferencesAreClosed (const juce::String& text)
{
    for (const char* p = text.toRawUTF8(); (p = std::strstr (p, "&#")) != nullptr;)
    {
        p += 2;
        if (*p != 'x' && *p != 'X')
            continue;
        ++p;
        while (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0)
            ++p;
        if (*p != ';')
            return false;
    }
    return true;
}

bool isWellFormedUtf8 (const char* bytes, size_t sizeInBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + sizeInBytes;

    while (p < end && *p != 0)
    {
        const auto lead = *p++;
        const int extra = lead < 0x80 ? 0
                        : (lead & 0xe0) == 0xc0 ? 1
                        : (lead & 0xf0) == 0xe0 ? 2
                        : (lead & 0xf8) == 0xf0 ? 3
                                                : -1; // stray continuation byte or over-long lead
        if (extra < 0 || end - p < extra)
            return false;

        for (int i = 0; i < extra; ++i)
            if ((*p++ & 0xc0) != 0x80)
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

std::optional<double> readFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto position = trimmed.getCharPointer();
    const auto start = position;
    // JUCE's reader ignores the C locale, so a decimal comma in the host's locale changes nothing.
    const auto value = juce::CharacterFunctions::readDoubleValue (position);
    if (position == start || ! trimmed.containsAnyOf ("0123456789") || ! position.isEmpty() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    // The byte length by strlen: juce::String counts characters by decoding, which
    // stops early (or runs past the end) on exactly the text this check refuses.
    const auto* bytes = text.toRawUTF8();
    if (! isWellFormedUtf8 (bytes, std::strlen (bytes)) || ! nestingIsWithin (text) || ! instructionsOnlyBeforeRoot (text)
        || ! hexReferencesAreClosed (text))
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
    return parse (juce::String::fromUTF8 (bytes + headerSize, length));
}
} // namespace XmlSafety
