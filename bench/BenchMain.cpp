/*
 * Runs the registered benchmarks and tags their output with the processor model from CpuModel.
 */
#include "CpuModel.h"

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    // Initialize consumes the flags it knows, so any left over are rejected here, with status 1,
    // before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::AddCustomContext ("cpu_model", CpuModel::name());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
