#pragma once

#include <cstddef>

// The eight-bin loops of the spectrum multiply-accumulate (see
// ComplexMultiplyAccumulate.h), for processors with AVX2. Each returns the
// bins it handled (a multiple of 8); the caller finishes the rest.
namespace fftconvolver::avx2
{
std::size_t accumulateVectors (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                               const float* bRe, const float* bIm, std::size_t bins) noexcept;

std::size_t accumulateVectorPairs (float* sumRe, float* sumIm, const float* aRe, const float* aIm,
                                   const float* bRe, const float* bIm, const float* cRe, const float* cIm,
                                   const float* dRe, const float* dIm, std::size_t bins) noexcept;

// True on processors that run these (checked once).
bool available() noexcept;
} // namespace fftconvolver::avx2
