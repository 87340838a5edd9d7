// The section loop for processors with AVX2: stereo runs two sections per
// four-double operation. Built with -mavx2 and no contraction into fused
// multiply-adds (the bits must equal the baseline's); only called after a
// run-time check (cascadeKernels()).
#define FEROLUNE_CASCADE_NAMESPACE avx2
#define FEROLUNE_CASCADE_PAIRS 1
#include "effects/butterworth/ButterCascadeKernels.inl"
