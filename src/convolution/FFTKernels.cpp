/*
 * Uses the AVX2-with-FMA FFT kernels when they are built in and the processor supports them;
 * otherwise it uses the baseline kernels.
 */
#include "convolution/FFTKernels.h"

#include "util/CpuFeatures.h"

namespace audiofft
{
const FFTKernels& fftKernels() noexcept
{
#if FEROLUNE_FFT_AVX2
    return cpuHasAvx2AndFma() ? avx2::kernels : baseline::kernels;
#else
    return baseline::kernels;
#endif
}
} // namespace audiofft
