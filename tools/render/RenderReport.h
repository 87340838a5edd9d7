#pragma once

#include "InputDiscovery.h"
#include "RenderSummary.h"

#include <vector>

// What became of one file of a batch.
struct FileOutcome
{
    enum class Status { ok, failed, skipped, interrupted };

    RenderJob job;
    Status status = Status::interrupted; // until a worker says otherwise
    juce::String error;                  // failed and interrupted: why
    RenderSummary summary;               // ok: the figures
};

const char* statusName (FileOutcome::Status status);

// Writes the JSON report atomically: one record per file with fixed field names
// (README, "The JSON report"). Returns an error text, empty on success.
juce::String writeReport (const juce::File& file, const RenderOptions& options, const std::vector<FileOutcome>& outcomes, int exitStatus);

// The report as text (what writeReport writes).
juce::String reportText (const RenderOptions& options, const std::vector<FileOutcome>& outcomes, int exitStatus);
