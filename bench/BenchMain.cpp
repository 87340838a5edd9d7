#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace
{
// The processor's model, from the kernel: saved results (--benchmark_out) then
// say which machine they came from; Google Benchmark records only its clock and caches.
std::string cpuModel()
{
    std::ifstream info ("/proc/cpuinfo");
    for (std::string line; std::getline (info, line);)
        if (line.rfind ("model name", 0) == 0)
            if (const auto colon = line.find (':'); colon != std::string::npos && colon + 2 <= line.size())
                return line.substr (colon + 2);
    return "unknown";
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::AddCustomContext ("cpu_model", cpuModel());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
