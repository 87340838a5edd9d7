/*
 * Checks the real-input Ooura FFT wrapper at every power-of-two size from 4 to 8192 against a
 * direct double-precision DFT. It covers forward bins, an inverse that returns the input, and the
 * zero-padded forward form. Each test calls setSize before forward, inverse or forwardPadded, and
 * spectra hold n / 2 + 1 bins in separate real and imaginary arrays.
 */
#include "convolution/OouraFFT.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// X[k] = sum_n x[n] e^(-2 pi i k n / N), computed term by term in double.
void naiveDft (const std::vector<float>& x, std::vector<double>& re, std::vector<double>& im)
{
    const auto n = x.size();
    // Tables for one period let each term look up the angle (k·i) mod n, which keeps every angle
    // within a single turn instead of evaluating a large k·i angle per term.
    std::vector<double> cosines (n), sines (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        cosines[i] = std::cos (twoPi * (double) i / (double) n);
        sines[i] = std::sin (twoPi * (double) i / (double) n);
    }
    re.assign (n / 2 + 1, 0.0);
    im.assign (n / 2 + 1, 0.0);
    for (std::size_t k = 0; k <= n / 2; ++k)
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto phase = (k * i) % n;
            re[k] += x[i] * cosines[phase];
            im[k] -= x[i] * sines[phase];
        }
}

std::vector<std::size_t> sizes()
{
    std::vector<std::size_t> result;
    for (std::size_t n = 4; n <= 8192; n *= 2)
        result.push_back (n);
    return result;
}
} // namespace

TEST (OouraFFT, ForwardMatchesNaiveDftForEveryBinAndSize)
{
    for (auto n : sizes())
    {
        SCOPED_TRACE (n);
        const auto x = TestSignals::noise (n, (unsigned) n);
        std::vector<double> expectedRe, expectedIm;
        naiveDft (x, expectedRe, expectedIm);

        audiofft::OouraFFT fft;
        fft.setSize (n);
        // Bins start at -7 so that any bin the transform fails to write is caught.
        std::vector<float> re (n / 2 + 1, -7.0f), im (n / 2 + 1, -7.0f);
        fft.forward (x.data(), re.data(), im.data());

        // Single-precision bins: a few float epsilons of the largest bin.
        double largest = 0.0;
        for (std::size_t k = 0; k <= n / 2; ++k)
            largest = std::max (largest, std::hypot (expectedRe[k], expectedIm[k]));
        const double tolerance = 1e-6 * largest;

        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR (re[k], expectedRe[k], tolerance) << "bin " << k;
            ASSERT_NEAR (im[k], expectedIm[k], tolerance) << "bin " << k;
        }
        // The DC and Nyquist bins of a real signal have no imaginary part, and the wrapper must
        // write exact zeros there.
        EXPECT_EQ (im[0], 0.0f);
        EXPECT_EQ (im[n / 2], 0.0f);
    }
}

TEST (OouraFFT, InverseOfForwardReturnsTheInput)
{
    for (auto n : sizes())
    {
        SCOPED_TRACE (n);
        const auto x = TestSignals::noise (n, 100 + (unsigned) n);
        audiofft::OouraFFT fft;
        fft.setSize (n);
        std::vector<float> re (n / 2 + 1), im (n / 2 + 1), y (n);
        fft.forward (x.data(), re.data(), im.data());
        // The imaginary parts of DC and Nyquist are not part of a real spectrum.
        im[0] = 3.0f;
        im[n / 2] = -5.0f;
        // Matching x within 1e-6 shows that the inverse includes the 1/n scaling and ignores the
        // two imaginary values set above.
        fft.inverse (y.data(), re.data(), im.data());

        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR (y[i], x[i], 1e-6f) << "sample " << i;
    }
}

TEST (OouraFFT, ZeroPaddedForwardEqualsForwardOfThePaddedBlock)
{
    for (auto n : sizes())
        for (auto count : { std::size_t { 1 }, n / 2 - 1, n / 2, n / 2 + 1, n - 1 })
        {
            SCOPED_TRACE (::testing::Message() << n << " points, " << count << " samples");
            auto padded = TestSignals::noise (n, 7);
            std::fill (padded.begin() + (std::ptrdiff_t) count, padded.end(), 0.0f);

            audiofft::OouraFFT fft;
            fft.setSize (n);
            std::vector<float> re (n / 2 + 1), im (n / 2 + 1), expectedRe (n / 2 + 1), expectedIm (n / 2 + 1);
            fft.forward (padded.data(), expectedRe.data(), expectedIm.data());
            // A full-length transform first leaves other values in the work arrays.
            const auto other = TestSignals::noise (n, 8);
            fft.forward (other.data(), re.data(), im.data());
            // forwardPadded must give the spectrum of the first count samples followed by zeros,
            // whatever values the earlier full-length call left in the work arrays.
            fft.forwardPadded (padded.data(), count, re.data(), im.data());

            for (std::size_t k = 0; k <= n / 2; ++k)
            {
                ASSERT_NEAR (re[k], expectedRe[k], 1e-5f) << "bin " << k;
                ASSERT_NEAR (im[k], expectedIm[k], 1e-5f) << "bin " << k;
            }
        }
}
