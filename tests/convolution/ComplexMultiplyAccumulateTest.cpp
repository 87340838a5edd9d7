/*
 * Checks every complex multiply-accumulate build that can run on this machine against a scalar
 * reference, bit for bit. Each build is a pair of function pointers on split real and imaginary
 * arrays with a bin count: single computes sum += a·b and pair computes sum += a·b + c·d.
 */
#include "convolution/ComplexMultiplyAccumulate.h"
#include "convolution/ComplexMultiplyAccumulateKernels.h"
#include "util/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace fftconvolver;

// Every build (eight or four bins per operation, the rest one by one), and
// the one the public functions pick: each bin must get exactly the textbook
// complex product and sum (single and paired forms), whatever the count and
// the offset of the arrays.
TEST (ComplexMultiplyAccumulate, EveryBinEqualsTheTextbookProductBitForBit)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> value (-2.0f, 2.0f);
    // One spare element per array keeps the offset-1 runs in bounds. That element and the first or
    // last one lie outside the processed range, so the byte comparisons below also catch any write
    // beyond the range.
    const auto fill = [&] (size_t n) {
        std::vector<float> v (n + 1);
        for (auto& x : v)
            x = value (random);
        return v;
    };

    struct Build
    {
        const char* name;
        decltype (MultiplyAccumulateKernels::single) single;
        decltype (MultiplyAccumulateKernels::pair) pair;
    };
    // The overloaded public name resolves to its single or paired form from each member's
    // function-pointer type.
    std::vector<Build> builds { { "picked", complexMultiplyAccumulate, complexMultiplyAccumulate },
                                { "baseline", baseline::multiplyAccumulate.single, baseline::multiplyAccumulate.pair } };
#if defined(__x86_64__)
    // The AVX2 build is added only on x86-64 CPUs that report AVX2 support.
    if (cpuHasAvx2())
        builds.push_back ({ "avx2", avx2::multiplyAccumulate.single, avx2::multiplyAccumulate.pair });
#endif

    for (const auto& build : builds)
        for (size_t bins : { 0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 65, 513 })
            for (size_t offset : { 0, 1 })
            {
                SCOPED_TRACE (std::string (build.name) + ", " + std::to_string (bins) + " bins, offset " + std::to_string (offset));
                auto aRe = fill (bins), aIm = fill (bins), bRe = fill (bins), bIm = fill (bins);
                auto cRe = fill (bins), cIm = fill (bins), dRe = fill (bins), dIm = fill (bins);
                auto sumRe = fill (bins), sumIm = fill (bins);
                auto pairRe = sumRe, pairIm = sumIm;
                auto expectedRe = sumRe, expectedIm = sumIm, expectedPairRe = sumRe, expectedPairIm = sumIm;

                for (size_t i = offset; i < offset + bins; ++i)
                {
                    const float re = aRe[i] * bRe[i] - aIm[i] * bIm[i];
                    const float im = aRe[i] * bIm[i] + aIm[i] * bRe[i];
                    expectedRe[i] += re;
                    expectedIm[i] += im;
                    // The pair form adds its two products together before adding them to the
                    // accumulator. Bit-for-bit equality therefore needs each kernel to round in
                    // this same order.
                    expectedPairRe[i] += re + (cRe[i] * dRe[i] - cIm[i] * dIm[i]);
                    expectedPairIm[i] += im + (cRe[i] * dIm[i] + cIm[i] * dRe[i]);
                }

                const auto o = offset;
                build.single (sumRe.data() + o, sumIm.data() + o, aRe.data() + o, aIm.data() + o,
                              bRe.data() + o, bIm.data() + o, bins);
                build.pair (pairRe.data() + o, pairIm.data() + o, aRe.data() + o, aIm.data() + o,
                            bRe.data() + o, bIm.data() + o, cRe.data() + o, cIm.data() + o,
                            dRe.data() + o, dIm.data() + o, bins);

                const auto bytes = sumRe.size() * sizeof (float);
                EXPECT_EQ (0, std::memcmp (sumRe.data(), expectedRe.data(), bytes));
                EXPECT_EQ (0, std::memcmp (sumIm.data(), expectedIm.data(), bytes));
                EXPECT_EQ (0, std::memcmp (pairRe.data(), expectedPairRe.data(), bytes));
                EXPECT_EQ (0, std::memcmp (pairIm.data(), expectedPairIm.data(), bytes));
            }
}
