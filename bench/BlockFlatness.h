#pragma once

// How even a stage's cost is from one host block to the next: each block's
// thread CPU time, by the block's position within a period of the stage's
// work. The minimum over many periods per position removes the machine's
// preemptions; a position whose minimum stands far above the median is work
// that lands in one host block (a dropout at small buffers even when the
// average is low).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

class BlockFlatness
{
public:
    explicit BlockFlatness (size_t positionsPerPeriod) : minima (std::max<size_t> (1, positionsPerPeriod), 1e9) {}

    size_t positions() const noexcept { return minima.size(); }

    // Runs one block at `position` of the period and keeps its time if it is the smallest there.
    template <typename RunBlock>
    void time (size_t position, RunBlock&& runBlock)
    {
        const auto start = threadCpuSeconds();
        runBlock();
        minima[position] = std::min (minima[position], threadCpuSeconds() - start);
    }

    // Sets the counters median_us, max_us and max_over_median and prints one line.
    void report (benchmark::State& state, const char* stage, int blockSize, size_t periodSamples, int periods) const
    {
        auto sorted = minima;
        std::sort (sorted.begin(), sorted.end());
        const auto median = sorted[sorted.size() / 2];
        const auto largest = sorted.back();
        state.counters["median_us"] = median * 1e6;
        state.counters["max_us"] = largest * 1e6;
        state.counters["max_over_median"] = largest / median;
        std::printf ("%s flatness, block %d: %zu blocks per %zu-sample period, minima over %d periods: median %.2f us, "
                     "largest %.2f us (%.2f x median), smallest %.2f us\n",
                     stage, blockSize, sorted.size(), periodSamples, periods, median * 1e6, largest * 1e6, largest / median,
                     sorted.front() * 1e6);
        std::fflush (stdout);
    }

private:
    static double threadCpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
    }

    std::vector<double> minima;
};
