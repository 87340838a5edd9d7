/*
 * Extends Google Benchmark's console reporter to collect per-block CPU figures and then print a
 * markdown table. ReportRuns sorts each run as it arrives. Runs carrying both "off" and "on"
 * counters go into paired. Other runs with a "cpu/audio" counter go into figures, which keeps the
 * smallest value. Errored runs only set failed. Both maps are keyed by function name and by the
 * block parsed from arguments of the form "block:N". print is called afterwards and builds one
 * table per plug-in format from both maps, comparing the ceiling's added cost with three peer
 * cases.
 */
#include "HostedSummary.h"

#include "HostedCases.h"

#include <algorithm>
#include <cstdio>
#include <set>

HostedSummary::HostedSummary() : benchmark::ConsoleReporter (OO_Tabular) {}

void HostedSummary::ReportRuns (const std::vector<Run>& runs)
{
    for (const auto& run : runs)
    {
        if (run.error_occurred)
        {
            failed = true;
            continue;
        }
        // A run whose arguments do not parse as "block:N" is skipped in both branches.
        int block = 0;
        const auto off = run.counters.find ("off"), on = run.counters.find ("on");
        if (off != run.counters.end() && on != run.counters.end())
        {
            // A paired case: single runs, or the median of the repetitions.
            if ((run.run_type != Run::RT_Aggregate || run.aggregate_name == "median")
                && std::sscanf (run.run_name.args.c_str(), "block:%d", &block) == 1)
                paired[run.run_name.function_name][block] = { off->second.value, on->second.value };
            continue;
        }

        // Single runs, or the "min" statistic when only aggregates are reported.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min")
            continue;
        const auto counter = run.counters.find ("cpu/audio");
        if (counter == run.counters.end() || std::sscanf (run.run_name.args.c_str(), "block:%d", &block) != 1)
            continue;
        auto& figure = figures[run.run_name.function_name][block];
        // Zero marks an empty cell, so the first value is stored and later ones keep the minimum:
        // 0.012 then 0.010 leaves 0.010.
        figure = figure > 0.0 ? std::min (figure, counter->second.value) : counter->second.value;
    }
    // Forwarding unchanged keeps the normal console output alongside the collected figures.
    ConsoleReporter::ReportRuns (runs);
}

namespace
{
std::string fixed (double value, int decimals)
{
    char text[32];
    // Precision comes from the argument; values too long for 32 characters are truncated by
    // snprintf.
    std::snprintf (text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A case's figure, or a dash where it did not run.
std::string figureText (double value) { return value > 0.0 ? fixed (value, 4) : "–"; }
} // namespace

void HostedSummary::print() const
{
    // Returns 0.0 for a missing case or block, which figureText and ratio show as a dash.
    const auto figureOf = [this] (HostedCases::Id id, int block) {
        const auto row = figures.find (HostedCases::name (id));
        if (row == figures.end())
            return 0.0;
        const auto cell = row->second.find (block);
        return cell == row->second.end() ? 0.0 : cell->second;
    };

    // Table rows are the union of blocks seen in figures across all cases.
    std::set<int> blocks;
    for (const auto& [name, row] : figures)
        for (const auto& [block, figure] : row)
            blocks.insert (block);

    using HostedCases::Id;
    const Id peers[] = { Id::x42Dpl, Id::lspLimiter, Id::lspLimiterFull };
    std::string peerHeads, ratioHeads, alignment;
    for (const auto peer : peers)
    {
        peerHeads += " " + HostedCases::name (peer) + " |";
        ratioHeads += " (on - off) / " + HostedCases::name (peer) + " |";
        alignment += "---:|---:|";
    }

    for (const auto off : { Id::feroluneLv2Off, Id::feroluneVst3Off })
    {
        // Each off case is matched with its on case, whose figures act as the fallback when no
        // paired run exists.
        const auto on = HostedCases::withCeiling (off);
        const auto alternating = paired.find (HostedCases::pairedName (off));
        // A format is skipped only when it has neither a paired run nor single figures for both
        // off and on.
        if (alternating == paired.end()
            && (figures.count (HostedCases::name (off)) == 0 || figures.count (HostedCases::name (on)) == 0))
            continue;

        // Off and on from the paired case where it ran (both timed in alternation,
        // so that a change in the machine's load falls on both), else each alone.
        const auto offAndOn = [&] (int block) {
            if (alternating != paired.end())
            {
                const auto cell = alternating->second.find (block);
                // A block the paired case did not run gives zeros, which print as dashes.
                return cell == alternating->second.end() ? OffAndOn {} : cell->second;
            }
            return OffAndOn { figureOf (off, block), figureOf (on, block) };
        };

        if (alternating != paired.end())
            std::printf ("\n%s: CPU seconds per second of audio, 48 kHz stereo; the ceiling off and on timed in turns of "
                         "10 ms of audio (median of the repetitions), the peers alone (smallest of the repetitions)\n",
                         alternating->first.c_str());
        else
            std::printf ("\n%s against %s: CPU seconds per second of audio, 48 kHz stereo, smallest of the repetitions\n",
                         HostedCases::name (on).c_str(), HostedCases::name (off).c_str());
        std::printf ("| block | ceiling off | ceiling on |%s ceiling added (on / off - 1) |%s (on - off) / cheapest peer |\n",
                     peerHeads.c_str(), ratioHeads.c_str());
        std::printf ("|---:|---:|---:|%s---:|---:|\n", alignment.c_str());
        for (const auto block : blocks)
        {
            // For example, off 0.010 and on 0.012 give added 0.002, so ratio(off) prints 0.20 and
            // a peer at 0.004 prints 0.50.
            const auto [withoutCeiling, withCeiling] = offAndOn (block);
            const auto both = withoutCeiling > 0.0 && withCeiling > 0.0;
            const auto added = withCeiling - withoutCeiling;
            // A ratio is printed only when both off and on ran and the denominator is positive.
            const auto ratio = [both, added] (double under) { return both && under > 0.0 ? fixed (added / under, 2) : "–"; };

            std::string peerCells, ratioCells;
            auto cheapest = 0.0;
            for (const auto peer : peers)
            {
                const auto figure = figureOf (peer, block);
                peerCells += " " + figureText (figure) + " |";
                ratioCells += " " + ratio (figure) + " |";
                // Cheapest is the smallest peer that ran; if none ran it stays 0 and its ratio is
                // a dash.
                if (figure > 0.0 && (cheapest == 0.0 || figure < cheapest))
                    cheapest = figure;
            }
            std::printf ("| %d | %s | %s |%s %s |%s %s |\n", block, figureText (withoutCeiling).c_str(), figureText (withCeiling).c_str(),
                         peerCells.c_str(), ratio (withoutCeiling).c_str(), ratioCells.c_str(), ratio (cheapest).c_str());
        }
    }
}
