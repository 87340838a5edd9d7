/*
 * Formats the batch progress line, with a time-left estimate once enough audio has been done.
 */
#include "BatchProgress.h"

namespace
{
juce::String clock (double seconds)
{
    // Rounds up to whole seconds; 61.2 s shows as 1:02.
    const auto whole = (int) std::ceil (seconds);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}
} // namespace

juce::String BatchProgress::line() const
{
    auto text = "[" + juce::String (filesDone) + "/" + juce::String (filesTotal) + " files] "
              + juce::String (secondsDone, 1) + " of " + juce::String (secondsTotal, 1) + " s of audio";
    // Too early to tell until a little audio is done.
    if (secondsDone > 0.0 && elapsedSeconds > 0.5 && secondsTotal > secondsDone)
        text << ", " << clock (elapsedSeconds * (secondsTotal - secondsDone) / secondsDone) << " left";
    return text;
}
