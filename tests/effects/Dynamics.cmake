# Tests of the dynamics, gain and pan, crossover, pitch shift and multi-tap delay stages.
ferolune_sources(ferolune_tests
    CompressorTest.cpp
    GainPanTest.cpp
    CrossoverTest.cpp
    PitchShifterTest.cpp
    DelayTest.cpp
    DynamicsRealtimeTest.cpp
    StageClaimsTest.cpp)
