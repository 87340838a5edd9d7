// The FFT passes for any processor: two doubles per operation (SSE2 on x86-64).
#define FEROLUNE_FFT_KERNEL_NAMESPACE baseline
#define FEROLUNE_FFT_WIDE_LANES 2
#include "convolution/FFTKernels.inl"
