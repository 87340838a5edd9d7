#pragma once

#include <cmath>
#include <cstddef>
#include <fstream>
#include <random>
#include <string>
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

inline std::vector<float> noise (std::size_t length, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> x (length);
    for (auto& v : x)
        v = uniform (rng);
    return x;
}

// Writes measured and expected side by side, for looking at a failure.
inline void writeCsv (const std::string& name, const std::vector<float>& actual, const std::vector<double>& expected)
{
    std::ofstream out (std::string (FEROLUNE_TEST_OUTPUT_DIR) + "/" + name + ".csv");
    out << "sample,actual,expected\n";
    for (std::size_t i = 0; i < expected.size(); ++i)
        out << i << ',' << (i < actual.size() ? actual[i] : 0.0f) << ',' << expected[i] << '\n';
}
} // namespace convolution_reference
