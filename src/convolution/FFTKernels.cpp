#include "convolution/FFTKernels.h"

namespace audiofft
{
const FFTKernels& fftKernels() noexcept
{
#if FEROLUNE_FFT_AVX2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool useAvx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return useAvx2 ? avx2::kernels : baseline::kernels;
#else
    return baseline::kernels;
#endif
}
} // namespace audiofft
