# Butterworth design, the section loop and the filter stages.
ferolune_sources(ferolune_core
    ButterPoleZeroLayout.cpp
    ButterDesigner.cpp
    ButterSectionExchange.cpp
    ButterCascade.cpp
    ButterCascadeBaseline.cpp
    ButterFilter.cpp
    RTButterworth.cpp)

# On x86-64 the section loop is built a second time for AVX2 and picked at
# run time on processors that have it. No FMA contraction: every build must
# give the same bits.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
    ferolune_sources(ferolune_core ButterCascadeAvx2.cpp)
    set_property(SOURCE ButterCascadeAvx2.cpp TARGET_DIRECTORY ferolune_core
        APPEND PROPERTY COMPILE_OPTIONS -mavx2 -ffp-contract=off)
    # The JUCE precompiled header is built for the baseline instruction set.
    set_property(SOURCE ButterCascadeAvx2.cpp TARGET_DIRECTORY ferolune_core
        PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    set_property(SOURCE ButterCascade.cpp TARGET_DIRECTORY ferolune_core
        APPEND PROPERTY COMPILE_DEFINITIONS FEROLUNE_CASCADE_AVX2=1)
endif()
