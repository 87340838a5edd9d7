#pragma once

#include "RenderOptions.h"
#include "RenderSummary.h"

#include <atomic>
#include <functional>

struct RenderResult
{
    bool ok = false;
    bool interrupted = false; // stopped on request; nothing was written
    juce::String error;
    RenderSummary summary;
};

// Runs the plug-in's processor over the input in host-sized blocks and writes
// the result atomically: to a temporary file beside the output, moved into
// place only when everything was written. A failure leaves nothing behind.
// With a loudness target the processed audio goes to a temporary float file
// first, and the final file is that audio times one constant gain.
// `progress` (optional) receives the finished fraction now and then; setting
// `stop` ends the render early, as if it failed, with `interrupted` set.
RenderResult renderFile (const RenderOptions& options, const std::function<void (double)>& progress = {},
                         const std::atomic<bool>* stop = nullptr);

// The factory presets' names, in list order.
juce::StringArray factoryPresetNames();
// The preset document of the factory preset of that name; null when there is none.
std::unique_ptr<juce::XmlElement> findFactoryPreset (const juce::String& name);
