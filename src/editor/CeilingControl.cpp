#include "editor/CeilingControl.h"

#include "processor/OutputCeiling.h"

namespace
{
// Below this the lamp stays dark: rounding in the limiter, not a gain cut.
constexpr float lampThresholdDb = 0.05f;
constexpr int lampSize = 6;
// The lamp lit in the brand's amber, dark in the top bar's grey.
const juce::Colour lampLitColour (0xffe0a030);
const juce::Colour lampDarkColour (0xff3a3d40);

SettingControl::Setting settingOf (const CeilingControl::Source& source)
{
    // The ceiling steps by 0.1 dB, 1 dB with Shift.
    return { source.read, source.write, source.switchBackValue, 0.1f, 1.0f, OutputCeiling::firstDb };
}
} // namespace

CeilingControl::CeilingControl (Source source, EditorLanguage language, const juce::Font& font)
    : SettingControl (settingOf (source), [language] (std::optional<float> ceiling) { return captionFor (ceiling, language); }, "ceiling", font),
      gainReductionDb (std::move (source.gainReductionDb))
{
    refresh();
}

juce::String CeilingControl::captionFor (std::optional<float> ceiling, EditorLanguage language)
{
    return valueCaption (EditorTexts::ceiling, ceiling, language);
}

void CeilingControl::refresh()
{
    SettingControl::refresh();
    const auto lit = readSetting().has_value() && gainReductionDb() > lampThresholdDb;
    if (lit != lampLit)
    {
        lampLit = lit;
        repaint();
    }
}

void CeilingControl::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().removeFromRight (lampSize).withSizeKeepingCentre (lampSize, lampSize).toFloat();
    g.setColour (lampLit ? lampLitColour : lampDarkColour);
    g.fillEllipse (area);
}

void CeilingControl::resized()
{
    placeButton (getLocalBounds().withTrimmedRight (lampSize + 4));
}
