/*
 * Picks the section-loop kernels: AVX2 when built in and the processor reports it, else the
 * baseline.
 */
#include "effects/butterworth/ButterCascade.h"

#include "util/CpuFeatures.h"

namespace Filter::Butter
{
const CascadeKernels& cascadeKernels() noexcept
{
#if FEROLUNE_CASCADE_AVX2
    return cpuHasAvx2() ? avx2::kernels : baseline::kernels;
#else
    return baseline::kernels;
#endif
}
} // namespace Filter::Butter
