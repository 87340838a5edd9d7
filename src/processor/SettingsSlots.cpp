/*
 * Writes and reads the Compare element that holds the A/B slots in the host state. write appends
 * the element with an A child and a B child, choosing which of live and other goes where from
 * bLive. read gives back only which slot is live and what the other slot holds, and rejects any
 * element that does not match what write makes. Each slot child carries the preset name plus one
 * attribute per setting: switches as 0 or 1, other values as doubles.
 */
#include "processor/SettingsSlots.h"

#include "parameters/XmlSafety.h"

namespace SettingsSlots
{
namespace
{
const char* const liveAttribute = "Live";
const char* const nameAttribute = "name";

// True maps to "B" and false to "A"; write and read both take the child tags and the Live value
// from here.
const char* slotName (bool b) { return b ? "B" : "A"; }

void writeSlot (juce::XmlElement& parent, const char* tag, const Settings& settings, const Slot& slot)
{
    auto* element = parent.createNewChildElement (tag);
    element->setAttribute (nameAttribute, slot.presetName);
    for (size_t i = 0; i < numSettings; ++i)
    {
        if (settings[i].isSwitch)
            element->setAttribute (settings[i].name, slot.values[i] != 0.0f ? 1 : 0);
        else
            element->setAttribute (settings[i].name, (double) slot.values[i]);
    }
}

std::optional<Slot> readSlot (const juce::XmlElement* element, const Settings& settings)
{
    if (element == nullptr)
        return std::nullopt;

    Slot slot;
    slot.presetName = element->getStringAttribute (nameAttribute);
    for (size_t i = 0; i < numSettings; ++i)
    {
        const auto& setting = settings[i];
        if (! element->hasAttribute (setting.name))
            return std::nullopt;
        const auto number = XmlSafety::readFiniteNumber (element->getStringAttribute (setting.name));
        if (! number.has_value())
            return std::nullopt;
        // A switch accepts exactly 0 or 1, as writeSlot writes it; "0.5", for example, rejects the
        // whole slot.
        if (setting.isSwitch && *number != 0.0 && *number != 1.0)
            return std::nullopt;
        const auto value = (float) *number;
        // The range is checked on the narrowed float. The negated form rejects any value for which
        // a comparison fails, NaN included.
        if (! (value >= setting.minimum && value <= setting.maximum))
            return std::nullopt;
        slot.values[i] = value;
    }
    return slot;
}
} // namespace

void write (juce::XmlElement& root, const Settings& settings, bool bLive, const Slot& live, const Slot& other)
{
    auto* element = root.createNewChildElement (elementName);
    element->setAttribute (liveAttribute, slotName (bLive));
    // A is always written before B; when bLive is true, the live slot goes to B and the other slot
    // to A.
    writeSlot (*element, "A", settings, bLive ? other : live);
    writeSlot (*element, "B", settings, bLive ? live : other);
}

std::optional<Stored> read (const juce::XmlElement& root, const Settings& settings)
{
    const auto* element = root.getChildByName (elementName);
    if (element == nullptr)
        return std::nullopt;

    const auto live = element->getStringAttribute (liveAttribute);
    if (live != "A" && live != "B")
        return std::nullopt;
    const auto bLive = live == "B";

    // The live slot's values are the preset element's, which the parameters
    // already took; only the other slot is read.
    const auto other = readSlot (element->getChildByName (slotName (! bLive)), settings);
    if (! other.has_value())
        return std::nullopt;
    return Stored { bLive, *other };
}
} // namespace SettingsSlots
