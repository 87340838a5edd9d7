#include "effects/butterworth/ButterCascade.h"
#include "effects/butterworth/ButterDesigner.h"
#include "util/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace Filter::Butter;

namespace
{
// The textbook direct form I, one section after another over the whole call,
// with the same operation order the section loop promises, so its floats must
// match bit for bit however the loop interleaves sections and samples.
void directFormOne (const std::vector<Biquad>& sections, std::vector<BiquadState>& states, std::vector<float>& samples)
{
    for (auto& sample : samples)
    {
        double x = sample;
        for (size_t s = 0; s < sections.size(); ++s)
        {
            const auto& q = sections[s];
            auto& h = states[s];
            const auto y = ((q.b0 * x + q.b1 * h.x1) + (q.b2 * h.x2 - q.a2 * h.y2)) - q.a1 * h.y1;
            h = { h.x1, h.y1, x, y };
            x = y;
        }
        sample = (float) x;
    }
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

struct KernelCase
{
    const char* name;
    const CascadeKernels* kernels;
};

std::vector<KernelCase> availableKernels()
{
    std::vector<KernelCase> cases { { "baseline", &baseline::kernels } };
#if defined(__GNUC__) && defined(__x86_64__)
    if (cpuHasAvx2())
        cases.push_back ({ "avx2", &avx2::kernels });
#endif
    return cases;
}
} // namespace

// Every section count the chain's filters use and more (pairs of pair groups,
// leftovers of one to three), calls of random lengths from 1 sample to past
// the loop's 64-sample chunks, both channels different: each build of the
// section loop equals direct form I exactly, outputs and histories.
TEST (ButterCascade, EveryBuildEqualsDirectFormOneBitForBit)
{
    for (const auto& kernel : availableKernels())
        for (int order : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 20 })
        {
            SCOPED_TRACE (std::string (kernel.name) + ", band shelf of order " + std::to_string (order));
            Designer designer (BandShelf, order);
            std::vector<Biquad> sections ((size_t) Designer::maxStagesFor (BandShelf, order));
            sections.resize ((size_t) designer.design ({ 48000.0, (double) order, 300.0, 0.5, -9.0 }, sections.data()));
            const auto numStages = (int) sections.size();
            ASSERT_EQ (numStages, order);

            std::vector<BiquadState> left ((size_t) numStages), right ((size_t) numStages);
            std::vector<BiquadState> refLeft ((size_t) numStages), refRight ((size_t) numStages);
            std::mt19937 random ((unsigned) order);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            std::uniform_int_distribution<int> lengths (1, 150);

            for (int call = 0; call < 40; ++call)
            {
                const auto length = (size_t) (call < 3 ? 1 + call * 63 : lengths (random));
                std::vector<float> l (length), r (length);
                for (size_t i = 0; i < length; ++i)
                {
                    l[i] = noise (random);
                    r[i] = 0.25f * noise (random);
                }
                auto expectedL = l, expectedR = r;
                directFormOne (sections, refLeft, expectedL);
                directFormOne (sections, refRight, expectedR);

                kernel.kernels->runStereo (sections.data(), numStages, left.data(), right.data(),
                                           l.data(), r.data(), l.data(), r.data(), length);
                ASSERT_TRUE (sameBits (l, expectedL)) << "stereo left, call " << call << ", " << length << " samples";
                ASSERT_TRUE (sameBits (r, expectedR)) << "stereo right, call " << call;
                ASSERT_EQ (0, std::memcmp (left.data(), refLeft.data(), left.size() * sizeof (BiquadState)));
                ASSERT_EQ (0, std::memcmp (right.data(), refRight.data(), right.size() * sizeof (BiquadState)));
            }

            // The mono loop, into a separate output.
            std::vector<BiquadState> mono ((size_t) numStages), refMono ((size_t) numStages);
            for (int call = 0; call < 10; ++call)
            {
                const auto length = (size_t) lengths (random);
                std::vector<float> in (length), out (length);
                for (auto& v : in)
                    v = noise (random);
                auto expected = in;
                directFormOne (sections, refMono, expected);
                kernel.kernels->runMono (sections.data(), numStages, mono.data(), in.data(), out.data(), length);
                ASSERT_TRUE (sameBits (out, expected)) << "mono, call " << call;
            }
        }
}
