# Butterworth design, the section loop and the filter stages.
ferolune_sources(ferolune_core
    ButterPoleZeroLayout.cpp
    ButterDesigner.cpp
    ButterSectionExchange.cpp
    ButterCascade.cpp
    ButterFilter.cpp
    RTButterworth.cpp)
