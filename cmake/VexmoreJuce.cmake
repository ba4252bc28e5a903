# JUCE is compiled once, into one static library, with the configuration the
# plug-in ships with. Every product library, both modules and the unit tests
# link this one build, so all of them agree on JUCE's configuration macros.

find_package(PkgConfig REQUIRED)
# Debian's JUCE leaves the codecs and image libraries to the system.
pkg_check_modules(VEXMORE_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib libcurl)

set(VEXMORE_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_dsp)

set(VEXMORE_JUCE_CONFIG
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    JUCE_MODAL_LOOPS_PERMITTED=1)

# vexmore_juce_library(<name> [extra definitions...])
function(vexmore_juce_library name)
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${VEXMORE_JUCE_MODULES}
        PUBLIC juce::juce_recommended_config_flags PkgConfig::VEXMORE_SYSTEM_CODECS)
    target_compile_definitions(${name}
        PUBLIC ${VEXMORE_JUCE_CONFIG} ${ARGN}
        INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name}
        INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)

    # JUCE's FLAC reader shifts negative samples left, which is well defined on
    # every compiler we ship with; and its GIF decoder, which makes the X11
    # dragging-hand cursor, reads two bytes before its buffer array, inside its
    # own object. The sanitizer run checks our code, not those; AddressSanitizer
    # still watches every access JUCE makes.
    if(VEXMORE_SANITIZERS)
        target_compile_options(${name} PRIVATE -fno-sanitize=shift-base,bounds)
    endif()
endfunction()

vexmore_juce_library(vexmore_juce)
