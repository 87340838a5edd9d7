#pragma once

#include "FailureDump.h"
#include "TestSignals.h"

#include <cmath>
#include <cstddef>
#include <vector>

// Independent references for the convolution tests.
namespace convolution_reference
{
// The first outputLength samples of x * h, summed term by term in double.
inline std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h, std::size_t outputLength)
{
    std::vector<double> y (outputLength, 0.0);
    for (std::size_t i = 0; i < x.size() && i < outputLength; ++i)
    {
        if (x[i] == 0.0f)
            continue;
        const auto count = std::min (h.size(), outputLength - i);
        for (std::size_t j = 0; j < count; ++j)
            y[i + j] += (double) x[i] * (double) h[j];
    }
    return y;
}

// sqrt (sum (actual - expected)^2 / sum expected^2).
inline double relativeRmsError (const std::vector<float>& actual, const std::vector<double>& expected)
{
    double error = 0.0, energy = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const double difference = (i < actual.size() ? (double) actual[i] : 0.0) - expected[i];
        error += difference * difference;
        energy += expected[i] * expected[i];
    }
    return energy > 0.0 ? std::sqrt (error / energy) : std::sqrt (error);
}

// Seeded noise and the CSV dump on failure come from the shared test support.
using FailureDump::writeCsv;
using TestSignals::noise;
} // namespace convolution_reference
