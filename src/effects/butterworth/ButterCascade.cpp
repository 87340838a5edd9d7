#include "effects/butterworth/ButterCascade.h"

namespace Filter::Butter
{
const CascadeKernels& cascadeKernels() noexcept
{
#if FEROLUNE_CASCADE_AVX2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool useAvx2 = __builtin_cpu_supports ("avx2");
    return useAvx2 ? avx2::kernels : baseline::kernels;
#else
    return baseline::kernels;
#endif
}
} // namespace Filter::Butter
