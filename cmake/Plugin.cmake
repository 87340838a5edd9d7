# The plug-in formats. Their shared code is only the factory function; all of
# the processor and the JUCE modules come compiled from ferolune_core.
set(FEROLUNE_PLUGIN_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND FEROLUNE_PLUGIN_FORMATS AU)
endif()

juce_add_plugin(Ferolune
    PRODUCT_NAME "Ferolune"
    DESCRIPTION "Real-time vocal processor"
    COMPANY_NAME "Hesperon"
    COMPANY_WEBSITE "https://hesperon.example"
    BUNDLE_ID "com.hesperon.ferolune"
    PLUGIN_MANUFACTURER_CODE Hspn
    PLUGIN_CODE Frln
    FORMATS ${FEROLUNE_PLUGIN_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Dynamics
    AU_MAIN_TYPE kAudioUnitType_Effect
    LV2URI "http://hesperon.example/plugins/ferolune"
    COPY_PLUGIN_AFTER_BUILD FALSE)

# JUCE's LV2 helper writes the bundle's TTL after each link; what the LV2
# schemas reject there and no setting above reaches is corrected right after.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(TARGET Ferolune_LV2 POST_BUILD
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/fix-lv2-metadata.py $<TARGET_FILE_DIR:Ferolune_LV2>
    VERBATIM)

ferolune_sources(Ferolune ${CMAKE_SOURCE_DIR}/src/processor/PluginEntry.cpp)
target_link_libraries(Ferolune PRIVATE ferolune_core)
# Debian's JUCE ignores LV2URI; without this definition no LV2 host loads the bundle.
target_compile_definitions(Ferolune PUBLIC
    JucePlugin_LV2URI="http://hesperon.example/plugins/ferolune"
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=0)
