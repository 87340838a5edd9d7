# Dynamics, gain and pan, crossover, pitch shift and multi-tap delay stages.
ferolune_sources(ferolune_core
    CompressorsCommon.cpp
    RTCompressor.cpp
    RTGain.cpp
    RTPan.cpp
    LinkwitzRiley4th.cpp
    LinkwitzRileyState.cpp
    MultibandCompressor.cpp
    MinorPitchShifter.cpp
    SingleTapDelay.cpp
    SuperTapDelay.cpp)
