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
