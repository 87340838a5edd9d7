// The section loop for any processor: two doubles per operation.
#define FEROLUNE_CASCADE_NAMESPACE baseline
#define FEROLUNE_CASCADE_PAIRS 0
#include "effects/butterworth/ButterCascadeKernels.inl"
