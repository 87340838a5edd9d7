/*
 * Builds SVG text from juce::XmlElement trees. document() makes the root, add() appends children
 * with their attributes, and toText() serialises the finished root. colour() and number() format
 * attribute values, so the same drawing always gives the same text.
 */
#include "SvgBuilder.h"

namespace Svg
{
juce::String colour (juce::Colour c)
{
    // toDisplayString (false) leaves out the alpha and gives six hex digits, lowercased so the
    // output stays stable.
    return "#" + c.toDisplayString (false).toLowerCase();
}

juce::String number (float value)
{
    // Rounds to hundredths, so 3.456 becomes 3.46.
    auto rounded = std::round (value * 100.0f) / 100.0f;
    if (rounded == 0.0f)
        rounded = 0.0f; // never "-0"
    auto text = juce::String (rounded, 2);
    // Only a fractional part is trimmed: "1.50" becomes "1.5", and "2.00" becomes "2." and then
    // "2". The loop stops once the dot is gone, so "10.00" ends as "10" and not "1".
    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);
    return text;
}

std::unique_ptr<juce::XmlElement> document (int width, int height)
{
    auto root = std::make_unique<juce::XmlElement> ("svg");
    root->setAttribute ("xmlns", "http://www.w3.org/2000/svg");
    root->setAttribute ("version", "1.1");
    root->setAttribute ("width", width);
    root->setAttribute ("height", height);
    root->setAttribute ("viewBox", "0 0 " + juce::String (width) + " " + juce::String (height));
    return root;
}

juce::XmlElement& add (juce::XmlElement& parent, const char* tag, Attributes attributes)
{
    auto* element = parent.createNewChildElement (tag);
    for (const auto& [name, value] : attributes)
        element->setAttribute (name, value);
    return *element;
}

juce::String toText (const juce::XmlElement& root)
{
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    // The header JUCE writes is left out and a fixed UTF-8 declaration is put in front instead.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root.toString (format);
}
} // namespace Svg
