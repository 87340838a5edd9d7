#pragma once

#include <fstream>
#include <string>

// The processor's model, from the kernel: saved results (--benchmark_out) then
// say which machine they came from; Google Benchmark records only its clock and caches.
namespace CpuModel
{
inline std::string name()
{
    std::ifstream info ("/proc/cpuinfo");
    for (std::string line; std::getline (info, line);)
        if (line.rfind ("model name", 0) == 0)
            if (const auto colon = line.find (':'); colon != std::string::npos && colon + 2 <= line.size())
                return line.substr (colon + 2);
    return "unknown";
}
} // namespace CpuModel
