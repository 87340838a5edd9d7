#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The plug-in's own state document inside a state saved by a host. JUCE's
// VST3 host keeps the component state as base64 text in an XML document;
// its LV2 host keeps a Turtle text whose property holds the plug-in's blob
// in base64. Either way the plug-in's blob (JUCE's wrapped XML, root
// "Ferolune") sits in a base64 token of JUCE's "<size>.<chars>" form.
namespace EmbeddedState
{
// The plug-in's document, or null when the host state holds none.
std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& hostState);

// The host state with the plug-in's document changed by `change`; everything
// else (the wrapper's own data after the document, the host's text) is kept.
// Empty when the host state holds no plug-in document.
juce::MemoryBlock withPluginDocument (const juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& change);
} // namespace EmbeddedState
