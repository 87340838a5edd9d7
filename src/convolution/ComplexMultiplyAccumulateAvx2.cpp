// The spectrum multiply-accumulate for processors with AVX2: eight bins per
// operation. Built with -mavx2 and no FMA contraction (the same bits as the
// baseline); only called after a run-time check.
#define FEROLUNE_MAC_NAMESPACE avx2
#define FEROLUNE_MAC_WIDTH 8
#include "convolution/ComplexMultiplyAccumulateKernels.inl"
