#pragma once

// Run state of a filter stage, decided from its sample rate and frequency.
enum class StageState
{
    Active = 0,      // the filter runs
    Silent = 1,      // output cleared (e.g. a high-pass above Nyquist)
    PassThrough = 2, // audio unchanged (e.g. a low-pass above Nyquist)
    Unprepared = 3   // no sample rate yet
};
