#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The long offline run behind the soak tests: ten minutes and more of 48 kHz
// stereo through one processor (the soaked one) that gets random automation of
// every parameter every block, random block sizes and bursts of NaN,
// infinities, denormals and full-scale square waves; and in lockstep through
// a second processor (the reference) that gets the same automation and block
// sizes but silence where the bursts are. What the run measured:
struct SoakReport
{
    double secondsOfAudio = 0.0;
    double secondsTaken = 0.0;
    int bursts = 0;

    // Non-finite output samples (the processor makes bad input samples
    // silence where they enter the chain, so there should be none at all);
    // the first one's time (s).
    std::int64_t nonFiniteOutputSamples = 0;
    double firstNonFiniteOutputSecond = -1.0;
    // The stages holding a NaN or infinity at that moment.
    std::vector<std::string> nonFiniteStages;
    // Meter readings that were not finite.
    std::int64_t nonFiniteMeterReadings = 0;
    // Non-finite output samples of the reference, which never got a bad sample.
    std::int64_t referenceNonFiniteSamples = 0;

    // Largest |output| from one second and one block after each burst on, and where (s).
    float peakAfterRecovery = 0.0f;
    double peakAfterRecoverySecond = -1.0;
    // Largest |output| of the reference over the whole run.
    float referencePeak = 0.0f;

    // Level (100 ms windows, dB) against the reference once every tail of a
    // burst has died away: the largest difference, where (s), and how many
    // windows were compared.
    double worstLevelDifferenceDb = 0.0;
    double worstLevelDifferenceSecond = -1.0;
    int comparedWindows = 0;

    // Stages found holding a denormal after a stretch of silence that followed
    // bursts ("at 123.4 s: 11 reverb convolver"), and how many scans ran.
    std::vector<std::string> denormalFindings;
    int denormalScans = 0;

    // Heap allocations on the audio thread (automation and processing of
    // both processors) after the first second.
    std::size_t allocations = 0;
};

// Runs the whole soak (deterministic: fixed seeds) and reports.
SoakReport runSoak();
