// The FFT passes for processors with AVX2 and FMA: four doubles per operation
// in the later passes. Built with -mavx2 -mfma and only called after a
// run-time check (fftKernels()).
#define FEROLUNE_FFT_KERNEL_NAMESPACE avx2
#define FEROLUNE_FFT_WIDE_LANES 4
#include "convolution/FFTKernels.inl"
