#pragma once

#include "RenderOptions.h"

#include <atomic>
#include <ostream>

// Where a batch talks: standard output gets one line per written file (its
// path), standard error everything else.
struct BatchConsole
{
    std::ostream& out;
    std::ostream& err;
    bool showProgress = false; // one progress line, redrawn in place
};

namespace ExitStatus
{
constexpr int allRendered = 0, someFailed = 1, usageError = 2, interrupted = 130;
}

// Renders every file the options name, `options.jobs` at once (0: one per
// core), each through its own processor; writes the report when asked. Setting
// `stop` (from a signal handler) finishes nothing new: running renders end and
// leave no file behind. Returns the exit status.
int runBatch (const RenderOptions& options, BatchConsole console, const std::atomic<bool>& stop);
