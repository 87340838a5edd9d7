/*
 * Answers the host's fixed questions for this family of effects and turns the plug-in's name into
 * the root tag of the saved state. The layout check accepts a mono or stereo main output only when
 * the main input has the same channel set. The tag is built once, on first request, by
 * makeXmlName. That function keeps only the characters allowed by the XML 1.0 Name rules that
 * isXmlNameStartChar and isXmlNameChar encode.
 */
#include "processor/BasicFXProcessor.h"

#include "parameters/FeroluneParameters.h"

BasicFXProcessor::BasicFXProcessor (const BusesProperties& buses) : juce::AudioProcessor (buses) {}

const juce::String BasicFXProcessor::getName() const { return pluginName; }
double BasicFXProcessor::getTailLengthSeconds() const { return 0.0; }
bool BasicFXProcessor::acceptsMidi() const { return false; }
bool BasicFXProcessor::producesMidi() const { return false; }
bool BasicFXProcessor::isMidiEffect() const { return false; }
bool BasicFXProcessor::hasEditor() const { return true; }
int BasicFXProcessor::getNumPrograms() { return 1; }
int BasicFXProcessor::getCurrentProgram() { return 0; }
void BasicFXProcessor::setCurrentProgram (int) {}
const juce::String BasicFXProcessor::getProgramName (int) { return {}; }
void BasicFXProcessor::changeProgramName (int, const juce::String&) {}
void BasicFXProcessor::clearUiCallbacks() {}

bool BasicFXProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    // The input must match the output exactly, so mono in with stereo out is refused.
    return layouts.getMainInputChannelSet() == output;
}

juce::String BasicFXProcessor::getStateTagName() const
{
    // std::call_once lets exactly one caller build the tag while any concurrent callers wait.
    // Every later call returns the cached string.
    std::call_once (stateTagNameOnce, [this] { stateTagName = makeXmlName (getName()); });
    return stateTagName;
}

bool BasicFXProcessor::isXmlNameStartChar (juce::juce_wchar c) noexcept
{
    const auto in = [c] (juce::juce_wchar lo, juce::juce_wchar hi) { return c >= lo && c <= hi; };
    // These are the XML 1.0 NameStartChar ranges, tested as closed intervals.
    return c == ':' || c == '_' || in ('A', 'Z') || in ('a', 'z') || in (0xC0, 0xD6) || in (0xD8, 0xF6)
        || in (0xF8, 0x2FF) || in (0x370, 0x37D) || in (0x37F, 0x1FFF) || in (0x200C, 0x200D)
        || in (0x2070, 0x218F) || in (0x2C00, 0x2FEF) || in (0x3001, 0xD7FF) || in (0xF900, 0xFDCF)
        || in (0xFDF0, 0xFFFD) || in (0x10000, 0xEFFFF);
}

bool BasicFXProcessor::isXmlNameChar (juce::juce_wchar c) noexcept
{
    const auto in = [c] (juce::juce_wchar lo, juce::juce_wchar hi) { return c >= lo && c <= hi; };
    // NameChar adds digits, '-', '.', the middle dot and the combining ranges to the start
    // characters.
    return isXmlNameStartChar (c) || c == '-' || c == '.' || in ('0', '9') || c == 0xB7
        || in (0x300, 0x36F) || in (0x203F, 0x2040);
}

juce::String BasicFXProcessor::makeXmlName (const juce::String& text)
{
    juce::String result;
    // Prefixing with '_' makes any text a legal Name: "3Band" becomes "_3Band", and empty text
    // becomes "_".
    if (text.isEmpty() || ! isXmlNameStartChar (text[0]))
        result << "_";

    // Illegal characters are dropped, not replaced: "My FX" becomes "MyFX", and " Echo" becomes
    // "_Echo" because the space fails the start test and is then skipped.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isXmlNameChar (*p))
            result << juce::String::charToString (*p);

    return result;
}
