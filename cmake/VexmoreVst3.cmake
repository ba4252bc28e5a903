# The VST3 module: JUCE's VST3 client around the shared product code.
juce_add_plugin(vexmore
    PRODUCT_NAME "vexmore"
    COMPANY_NAME "Quorlane Works"
    VERSION 1.4.1
    PLUGIN_MANUFACTURER_CODE QLWP
    PLUGIN_CODE Davi
    FORMATS VST3
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_link_libraries(vexmore PUBLIC vexmore_product)

# JUCE's VST3 client is compiled from our own unit, which leaves the X server
# alone until an editor needs it (see the unit); the module's copy is not built.
get_target_property(vexmore_vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER vexmore_vst3_client_sources INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
if(NOT vexmore_vst3_client_sources)
    message(FATAL_ERROR "JUCE's VST3 client source was not found")
endif()
include(cmake/VexmoreVst3ClientTokens.cmake)
get_filename_component(vexmore_vst3_client_dir ${vexmore_vst3_client_sources} DIRECTORY)
vexmore_check_vst3_client_tokens(${vexmore_vst3_client_dir})
set_source_files_properties(${vexmore_vst3_client_sources} TARGET_DIRECTORY vexmore_VST3
    PROPERTIES HEADER_FILE_ONLY TRUE)
target_sources(vexmore_VST3 PRIVATE ${PROJECT_SOURCE_DIR}/plugin/vst3/Vst3Client.cpp)
# The client's quoted include of JUCE's event-loop header finds a copy that is
# read once: Vst3Client.cpp reads the header first (see the unit).
target_compile_options(vexmore_VST3 PRIVATE -iquote ${PROJECT_SOURCE_DIR}/plugin/vst3/once)

# Only the VST3 entry points leave the module.
target_link_options(vexmore_VST3 PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/vst3.exports
    ${VEXMORE_MODULE_LINK_OPTIONS})
set_property(TARGET vexmore_VST3 APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/vst3.exports)
