// The spectrum multiply-accumulate for any processor: four bins per operation
// (SSE on x86-64).
#define FEROLUNE_MAC_NAMESPACE baseline
#define FEROLUNE_MAC_WIDTH 4
#include "convolution/ComplexMultiplyAccumulateKernels.inl"
