#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// Collects the "cpu/audio" figure of every run while printing the runs as the
// console does, then prints the table of the output ceiling's cost against
// the peers, with the ratios. A figure is the smallest of its repetitions.
class HostedSummary : public benchmark::ConsoleReporter
{
public:
    HostedSummary();

    void ReportRuns (const std::vector<Run>& runs) override;

    // The table, for every block with figures; nothing when no case ran.
    void print() const;

    // Whether a run stopped with an error (a plug-in missing, a limiter not limiting).
    bool anyFailed() const noexcept { return failed; }

private:
    // figures[case name][block]
    std::map<std::string, std::map<int, double>> figures;
    // The paired cases' figures, off and on: paired[name][block] (the median
    // of the repetitions, or the one run).
    struct OffAndOn
    {
        double off = 0.0, on = 0.0;
    };
    std::map<std::string, std::map<int, OffAndOn>> paired;
    bool failed = false;
};
