#include "effects/butterworth/ButterFilter.h"

#include "ButterTestSignals.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Filter::Butter;
using namespace ButterTest;

namespace
{
struct DesignCase
{
    FilterType type;
    int order;
    double frequency, sampleRate, width, gainDb;
};

std::string describe (const DesignCase& c)
{
    static const char* names[] = { "LowPass", "HighPass", "BandPass", "BandStop", "LowShelf", "HighShelf", "BandShelf" };
    return juce::String (names[c.type]).toStdString() + " order " + std::to_string (c.order) + " at "
         + std::to_string (c.frequency) + " Hz, fs " + std::to_string (c.sampleRate) + ", width "
         + std::to_string (c.width) + ", gain " + std::to_string (c.gainDb) + " dB";
}

// Long enough for the slowest pole's transient to fall ~170 dB (20 time constants):
// its damping is about sin(pi / 2n) times the cutoff (half the bandwidth for band
// types), slowed down by the shelf's pole radius 1/G.
double settleSeconds (const DesignCase& c)
{
    const auto band = c.type == BandPass || c.type == BandStop || c.type == BandShelf;
    const auto scale = band ? 0.5 * c.width * c.frequency : c.frequency;
    const auto g = std::pow (std::pow (10.0, std::abs (c.gainDb) / 20.0), 1.0 / (2.0 * c.order));
    const auto damping = scale * std::sin (pi / (2.0 * c.order)) / g;
    return std::min (0.6, 20.0 / (2.0 * pi * damping)) + 0.005;
}

std::vector<double> probesFor (const DesignCase& c)
{
    std::vector<double> probes { 0.0, c.sampleRate / 2.0, c.frequency };
    const auto band = c.type == BandPass || c.type == BandStop || c.type == BandShelf;
    const auto factors = band ? std::vector<double> { 1.0 - c.width / 2.0, 1.0 + c.width / 2.0, 0.3, 3.0 }
                              : std::vector<double> { 0.5, 0.7071, 1.4142, 2.0 };
    for (auto k : factors)
        if (c.frequency * k > 0.0 && c.frequency * k < c.sampleRate / 2.0)
            probes.push_back (c.frequency * k);
    return probes;
}

std::vector<DesignCase> magnitudeCases()
{
    std::vector<DesignCase> cases;
    const double cutoffs[] = { 100.0, 440.0, 1000.0, 3000.0, 8000.0 };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };

    for (int order = 1; order <= 16; ++order)
        for (auto type : { LowPass, HighPass })
            cases.push_back ({ type, order, cutoffs[(order + type) % 5], rates[order % 3], 1.0, 0.0 });

    for (auto type : { BandPass, BandStop })
        for (int order : { 1, 2, 3, 4, 6, 8 })
        {
            cases.push_back ({ type, order, 1000.0, 48000.0, 0.5, 0.0 });
            cases.push_back ({ type, order, 6000.0, 44100.0, 0.3, 0.0 }); // above a quarter of fs: normalised at DC
        }

    for (auto type : { LowShelf, HighShelf })
        for (int order : { 1, 2, 3, 5, 8 })
            for (double gain : { 12.0, -9.0 })
                cases.push_back ({ type, order, 1000.0 * order, order % 2 ? 48000.0 : 96000.0, 1.0, gain });

    // The vocal chain's band shelves and two more above a quarter of the sample rate.
    cases.push_back ({ BandShelf, 3, 1700.0, 48000.0, 0.73529, 10.0 });
    cases.push_back ({ BandShelf, 3, 120.0, 48000.0, 0.8333, 16.0 });
    cases.push_back ({ BandShelf, 10, 380.0, 48000.0, 0.2, -15.0 });
    cases.push_back ({ BandShelf, 2, 14000.0, 44100.0, 0.3, 8.0 });
    cases.push_back ({ BandShelf, 5, 16000.0, 48000.0, 0.2, -12.0 });
    return cases;
}

double measure (const DesignCase& c, double probe, int numChannels)
{
    Butter_Filter<false> filter (c.type, c.order);
    filter.setNumChannels (numChannels);
    filter.requestDesign ({ c.sampleRate, (double) c.order, c.frequency, c.width, c.gainDb });

    const BlockProcessor run = [&] (juce::dsp::AudioBlock<float>& block) { filter.process (block, block); };
    return measureSteadyGain (run, c.sampleRate, probe, settleSeconds (c), numChannels, 256, 0.05, numChannels - 1);
}
} // namespace

// Sines through the filter agree with the textbook magnitude: within 0.05 dB
// wherever the response is above -60 dB (float input and output leave the
// measurement accurate to ~0.001 dB there); below that, the measurement only
// has to stay below -60 dB, as float rounding of the test signal sets a floor.
TEST (ButterworthMagnitude, SinesMatchAnalyticResponse)
{
    const auto csvPath = juce::File (FEROLUNE_TEST_OUTPUT_DIR).getChildFile ("ButterworthMagnitude.csv");
    std::ofstream csv (csvPath.getFullPathName().toStdString());
    csv << "case,probe_hz,analytic_db,measured_db\n";

    int caseIndex = 0;
    for (const auto& c : magnitudeCases())
    {
        const auto numChannels = 1 + caseIndex++ % 3; // the mono and the two-channel section loops
        for (auto probe : probesFor (c))
        {
            const auto expected = toDb (analyticMagnitude (c.type, c.order, c.frequency, c.sampleRate, c.width, c.gainDb, probe));
            const auto measured = toDb (std::abs (measure (c, probe, numChannels)));
            csv << '"' << describe (c) << "\"," << probe << ',' << expected << ',' << measured << '\n';

            if (expected > -60.0)
            {
                EXPECT_NEAR (measured, expected, 0.05) << describe (c) << " at " << probe << " Hz";
            }
            else
            {
                EXPECT_LT (measured, -60.0 + 0.05) << describe (c) << " at " << probe << " Hz";
            }
        }
    }
}

TEST (ButterworthMagnitude, CutoffIsMinus3dB)
{
    for (int order : { 1, 4, 9, 16 })
        for (auto type : { LowPass, HighPass })
        {
            const DesignCase c { type, order, 2500.0, 48000.0, 1.0, 0.0 };
            EXPECT_NEAR (toDb (measure (c, 2500.0, 2)), -3.0103, 0.05) << describe (c);
        }
}

// The normalised end of every type is exactly unity and in phase (a positive
// steady-state gain at DC or Nyquist); an odd-order high-pass or shelf must not
// invert the polarity of the band it passes.
TEST (ButterworthMagnitude, NormalisedEndIsUnityAndInPhase)
{
    struct Case
    {
        DesignCase design;
        double probe;
    };

    const Case cases[] = {
        { { LowPass, 3, 440.0, 48000.0, 1.0, 0.0 }, 0.0 },
        { { HighPass, 6, 440.0, 48000.0, 1.0, 0.0 }, 24000.0 },
        { { HighPass, 3, 1000.0, 48000.0, 1.0, 0.0 }, 24000.0 },
        { { HighPass, 7, 200.0, 44100.0, 1.0, 0.0 }, 22050.0 },
        { { LowShelf, 3, 1000.0, 48000.0, 1.0, 9.0 }, 24000.0 },
        { { HighShelf, 3, 1000.0, 48000.0, 1.0, 9.0 }, 0.0 },
        { { BandShelf, 3, 1700.0, 48000.0, 0.73529, 10.0 }, 24000.0 },
        { { BandShelf, 3, 15000.0, 48000.0, 0.3, 10.0 }, 0.0 },
        { { BandStop, 4, 1000.0, 48000.0, 0.5, 0.0 }, 24000.0 },
        { { BandStop, 4, 15000.0, 48000.0, 0.3, 0.0 }, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (measure (c.design, c.probe, 2), 1.0, 1e-4) << describe (c.design) << " at " << c.probe << " Hz";

    // The shelf gain sits at the other end, also in phase.
    EXPECT_NEAR (measure ({ LowShelf, 3, 1000.0, 48000.0, 1.0, 9.0 }, 0.0, 2), std::pow (10.0, 9.0 / 20.0), 1e-3);
    EXPECT_NEAR (measure ({ HighShelf, 3, 1000.0, 48000.0, 1.0, 9.0 }, 24000.0, 2), std::pow (10.0, 9.0 / 20.0), 1e-3);
}

TEST (ButterworthSections, CountFollowsOrderAndType)
{
    struct Case
    {
        FilterType type;
        int order, sections;
    };

    const Case cases[] = {
        { HighPass, 6, 3 }, { LowPass, 3, 2 }, { LowPass, 1, 1 }, { LowShelf, 5, 3 },
        { BandPass, 3, 3 }, { BandStop, 4, 4 }, { BandShelf, 15, 15 }, { BandShelf, 1, 1 },
    };

    for (const auto& c : cases)
    {
        Butter_Filter<true> filter (c.type, c.order);
        filter.requestDesign ({ 48000.0, (double) c.order, 440.0, 0.5, 6.0 });
        EXPECT_EQ (filter.getNumStages(), c.sections) << "type " << c.type << " order " << c.order;
    }

    // An odd low-pass ends with a single-pole section: no z^-2 terms.
    Butter_Filter<false> lowPass (LowPass, 3);
    lowPass.requestDesign ({ 48000.0, 3.0, 440.0, 1.0, 0.0 });
    EXPECT_EQ (lowPass.getStage (1).a2, 0.0);
    EXPECT_EQ (lowPass.getStage (1).b2, 0.0);
    EXPECT_NE (lowPass.getStage (0).a2, 0.0);
}

TEST (ButterworthSections, OrderIsLimitedToTheBuiltMaximum)
{
    Butter_Filter<false> filter (LowPass, 4);
    filter.requestDesign ({ 48000.0, 9.0, 1000.0, 1.0, 0.0 });
    EXPECT_EQ (filter.getNumStages(), 2);
    EXPECT_EQ (filter.getCurrent().order, 4.0);
}
