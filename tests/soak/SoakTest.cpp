#include "SoakRun.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

// One soak run (see SoakRun.h) shared by the tests below; each checks one
// promise about what the run did to the soaked processor.
class ProcessorSoak : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (! report.has_value())
        {
            report = runSoak();
            std::cout << "soak: " << report->secondsOfAudio << " s of audio in " << report->secondsTaken << " s ("
                      << report->secondsOfAudio / report->secondsTaken << " x real time), " << report->bursts
                      << " bursts, " << report->denormalScans << " denormal scans, " << report->comparedWindows
                      << " level windows compared\n";
        }
    }

    static inline std::optional<SoakReport> report;
};

TEST_F (ProcessorSoak, RunsTenMinutesOfAudioWithBursts)
{
    EXPECT_GE (report->secondsOfAudio, 600.0);
    EXPECT_GE (report->bursts, 60);
    EXPECT_GE (report->denormalScans, 10);
}

// Bad input samples are silence to the chain: no output sample is ever non-finite.
TEST_F (ProcessorSoak, OutputIsAlwaysFinite)
{
    EXPECT_EQ (report->nonFiniteOutputSamples, 0) << "first at " << report->firstNonFiniteOutputSecond << " s";
    for (const auto& stage : report->nonFiniteStages)
        ADD_FAILURE() << "holding a non-finite value then: " << stage;
    EXPECT_EQ (report->nonFiniteMeterReadings, 0);
    EXPECT_EQ (report->referenceNonFiniteSamples, 0) << "the reference never got a bad sample";
}

// Bound: the loudest the reference produced over the whole run, +12 dB. A
// burst's reverb may still ring a second after it, but never louder than that.
TEST_F (ProcessorSoak, OutputStaysWithinBoundsFromOneSecondAfterEachBurst)
{
    constexpr float headroom = 4.0f; // +12 dB
    EXPECT_LE (report->peakAfterRecovery, headroom * report->referencePeak)
        << "peak " << report->peakAfterRecovery << " at " << report->peakAfterRecoverySecond << " s";
}

// Once every tail of a burst has died, the soaked processor sounds like the
// one that was never abused: 100 ms levels within 0.1 dB (windows under
// -60 dBFS count as silent). Any state a burst left behind would show.
TEST_F (ProcessorSoak, LevelMatchesAnUnabusedProcessorOnceTheTailsHaveDied)
{
    constexpr double toleranceDb = 0.1;
    EXPECT_GT (report->comparedWindows, 3000);
    EXPECT_LE (report->worstLevelDifferenceDb, toleranceDb) << "at " << report->worstLevelDifferenceSecond << " s";
}

TEST_F (ProcessorSoak, NoStageHoldsADenormalAfterSilenceFollowsBursts)
{
    for (const auto& finding : report->denormalFindings)
        ADD_FAILURE() << finding;
}

TEST_F (ProcessorSoak, AutomationAndProcessingNeverAllocateAfterWarmUp)
{
    EXPECT_EQ (report->allocations, 0u);
}
