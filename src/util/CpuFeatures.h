#pragma once

// What the processor runs, for picking a build of some inner loops at run
// time. Each answer is found once.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
inline bool cpuHasAvx2() noexcept
{
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported;
}

inline bool cpuHasAvx2AndFma() noexcept
{
    static const bool supported = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return supported;
}
#else
inline bool cpuHasAvx2() noexcept { return false; }
inline bool cpuHasAvx2AndFma() noexcept { return false; }
#endif
