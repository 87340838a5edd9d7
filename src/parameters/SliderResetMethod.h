#pragma once

namespace RTPreset
{
// How a bound slider returns to its parameter's default. JUCE's slider acts on
// the modifier click only when double-click reset is enabled, so the
// "disabled" methods give no reset at all.
enum SliderResetMethod
{
    DoubleClickOrAltClick = 1,
    AltClickDisabled = 2,
    DoubleClick = 3,
    RightClickDisabled = 4,
    ShiftClickDisabled = 5,
    DoubleClickOrShiftClick = 6,
    ShiftAltClickDisabled = 7,
    NoReset = 8
};
} // namespace RTPreset
