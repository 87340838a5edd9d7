# Butterworth design, filter object and stages.
ferolune_sources(ferolune_tests
    ButterCascadeTest.cpp
    ButterDesignTest.cpp
    ButterFilterTest.cpp
    RTButterworthTest.cpp
    RTButterworthConcurrencyTest.cpp)
