# Warnings for the project's own sources. JUCE's module sources are compiled
# inside the same targets, so the flags are attached to our files only.
set(FEROLUNE_WARNING_FLAGS
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wformat=2 -Wno-unused-parameter)

# ferolune_sources(<target> <files...>): adds the files to the target with the project's warnings.
function(ferolune_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${FEROLUNE_WARNING_FLAGS}")
endfunction()

# ferolune_avx2_variant(<source> DISPATCH <file> DEFINE <name> [FMA]): on
# x86-64, adds <source>, a second build of some inner loops, compiled for AVX2
# (with FMA contraction when FMA is given, else none, so that its bits equal
# the baseline's), and defines <name>=1 in <file>, which picks it at run time.
function(ferolune_avx2_variant source)
    cmake_parse_arguments(ARG "FMA" "DISPATCH;DEFINE" "" ${ARGN})
    if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
        return()
    endif()
    if(ARG_FMA)
        set(options -mavx2 -mfma -ffp-contract=fast)
    else()
        set(options -mavx2 -ffp-contract=off)
    endif()
    ferolune_sources(ferolune_core ${source})
    set_property(SOURCE ${source} TARGET_DIRECTORY ferolune_core APPEND PROPERTY COMPILE_OPTIONS ${options})
    # The JUCE precompiled header is built for the baseline instruction set.
    set_property(SOURCE ${source} TARGET_DIRECTORY ferolune_core PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    set_property(SOURCE ${ARG_DISPATCH} TARGET_DIRECTORY ferolune_core
        APPEND PROPERTY COMPILE_DEFINITIONS ${ARG_DEFINE}=1)
endfunction()
