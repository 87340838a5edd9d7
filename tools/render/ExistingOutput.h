#pragma once

#include <juce_core/juce_core.h>

// True when `file` is a WAV file the renderer finished: it opens, holds audio,
// and its data chunk fits in the file (a cut-off copy does not count).
bool isCompleteOutput (const juce::File& file);
