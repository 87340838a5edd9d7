#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Host state blocks from XML text and back, as a host stores them.
namespace StateBlock
{
// A state as the plug-in wrote it before the output ceiling, the window's
// size and the A/B slots existed.
inline const char* const olderState =
    "<Ferolune Bypass=\"0\"><Ferolune name=\"Take\" Power=\"0.7400000095367432\" Focus=\"0.1500000059604645\" "
    "Fat=\"0.1500000059604645\" Doubler=\"0.1500000059604645\" Reverb=\"0.1500000059604645\" "
    "Delay=\"0.1500000059604645\" Clarity=\"0.1500000059604645\" De-Ess=\"0.1500000059604645\" Gender=\"1\" "
    "Input_Gain=\"-6.0\" Output_Gain=\"0.0\" bypass=\"0\"/></Ferolune>";

// The block a host would hand back for this state document.
inline juce::MemoryBlock from (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

// A block carrying any text (XML or not) behind a valid header, as a host
// would hand back a state it stored: for states the plug-in cannot read.
inline juce::MemoryBlock wrap (const juce::String& text)
{
    juce::MemoryBlock block;
    const auto utf8 = text.toUTF8();
    const auto length = (juce::uint32) utf8.sizeInBytes() - 1;
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                     juce::ByteOrder::swapIfBigEndian (length) };
    block.append (header, sizeof (header));
    block.append (utf8.getAddress(), length + 1);
    return block;
}

// The state document of a block, as one line without the XML header.
inline juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())
        ->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace StateBlock
