# JUCE is compiled once per build tree, with the configuration the plug-in
# ships with. Every product library, both modules and the unit tests link this
# one build, so all of them agree on JUCE's configuration macros.
#
# The hosting module (juce_audio_processors) is the one part whose code depends
# on whether it hosts plug-ins, so it is a library of its own: the VST3 host
# harness builds its own copy with hosting switched on and shares every other
# module's objects with the product.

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
    juce::juce_dsp)

# The DSP module keeps its include path, definitions and dependencies, but its
# one source, the whole module, gives way to ours with only the classes the
# product calls (juce_dsp_subset.cpp): the rest was more than half of the
# module's compile in every tree, for code nothing links. Whatever reads the
# module's sources (the sanitizer tree's flags below) reads ours.
set_property(TARGET juce_dsp PROPERTY INTERFACE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/juce_dsp_subset.cpp)

# The events module's one source gives way to ours, which brings its own
# MessageManager::Lock functions and reads the rest of the module from JUCE
# (juce_events_message_lock.cpp): every lock taken in the module, JUCE's
# clients' and ours, and in the tests, goes through them. Likewise the core
# module's, which brings its own Thread::stopThread (juce_core_thread_stop.cpp):
# no thread of the module, JUCE's own included, is ever killed. The configure
# step stops when JUCE's text of what they replace changes.
include(${CMAKE_CURRENT_LIST_DIR}/VexmoreJuceReplacedText.cmake)
vexmore_replace_juce_unit(juce_events ${CMAKE_CURRENT_LIST_DIR}/juce_events_message_lock.cpp)
vexmore_replace_juce_unit(juce_core ${CMAKE_CURRENT_LIST_DIR}/juce_core_thread_stop.cpp)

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

# JUCE's FLAC reader shifts negative samples left, which is well defined on
# every compiler we ship with; and its GIF decoder, which makes the X11
# dragging-hand cursor, reads two bytes before its buffer array, inside its
# own object. The sanitizer run checks our code, not those; AddressSanitizer
# still watches every access JUCE makes.
function(vexmore_juce_quiet_sanitizers name)
    if(VEXMORE_SANITIZERS)
        target_compile_options(${name} PRIVATE -fno-sanitize=shift-base,bounds)
    endif()
endfunction()

# Every module but the hosting one.
add_library(vexmore_juce_modules STATIC)
target_link_libraries(vexmore_juce_modules
    PRIVATE ${VEXMORE_JUCE_MODULES}
    PUBLIC juce::juce_recommended_config_flags PkgConfig::VEXMORE_SYSTEM_CODECS)
target_compile_definitions(vexmore_juce_modules
    PUBLIC ${VEXMORE_JUCE_CONFIG}
    INTERFACE $<TARGET_PROPERTY:vexmore_juce_modules,COMPILE_DEFINITIONS>
              JUCE_MODULE_AVAILABLE_juce_audio_processors=1)
target_include_directories(vexmore_juce_modules
    INTERFACE $<TARGET_PROPERTY:vexmore_juce_modules,INCLUDE_DIRECTORIES>)
vexmore_juce_quiet_sanitizers(vexmore_juce_modules)

get_target_property(VEXMORE_JUCE_PROCESSOR_SOURCES juce::juce_audio_processors INTERFACE_SOURCES)
list(FILTER VEXMORE_JUCE_PROCESSOR_SOURCES INCLUDE REGEX "\\.cpp$")

# vexmore_juce_library(<name> [extra definitions...])
# The hosting module's own sources over the shared modules; the extra
# definitions configure this copy of it only.
function(vexmore_juce_library name)
    add_library(${name} STATIC ${VEXMORE_JUCE_PROCESSOR_SOURCES})
    # Its SDK headers (the VST3 client reads them too), without the sources of
    # the modules it builds on.
    target_link_libraries(${name}
        PUBLIC vexmore_juce_modules juce_vst3_headers juce_lilv_headers juce_ara_headers)
    target_compile_definitions(${name} PUBLIC ${ARGN})
    vexmore_juce_quiet_sanitizers(${name})
endfunction()

vexmore_juce_library(vexmore_juce)

# In the sanitizer tree, JUCE's modules that no reader of outside data goes
# through (the views, the host wrapper, the DSP, the messaging) are built with
# AddressSanitizer only: its undefined-behaviour checks and the fuzzers'
# coverage hooks watch nothing of ours there, and cost them a third of their
# compile. The modules the readers use (files, zip and XML in juce_core,
# ValueTree, the audio and image decoders) keep every check and the coverage
# that guides the fuzzers.
if(VEXMORE_SANITIZERS MATCHES "undefined" OR VEXMORE_FUZZ)
    set(unwatched_flags)
    if(VEXMORE_SANITIZERS MATCHES "undefined")
        list(APPEND unwatched_flags undefined)
    endif()
    if(VEXMORE_FUZZ)
        list(APPEND unwatched_flags fuzzer-no-link)
    endif()
    list(JOIN unwatched_flags "," unwatched_flags)

    set(unwatched_sources ${VEXMORE_JUCE_PROCESSOR_SOURCES})
    foreach(module juce_gui_basics juce_gui_extra juce_events juce_audio_basics juce_dsp)
        get_target_property(module_sources juce::${module} INTERFACE_SOURCES)
        list(FILTER module_sources INCLUDE REGEX "\\.(cpp|mm)$")
        list(APPEND unwatched_sources ${module_sources})
    endforeach()
    set_source_files_properties(${unwatched_sources} PROPERTIES COMPILE_OPTIONS -fno-sanitize=${unwatched_flags})
endif()

# JUCE's views module is the longest unit of every tree: begun first, it still
# ended each sanitizer build alone or nearly, for as much as two minutes on two
# busy cores. There it is compiled without optimisation, in two fifths of the
# time; the sanitizers watch every access it makes all the same.
if(VEXMORE_SANITIZERS)
    get_target_property(views_sources juce::juce_gui_basics INTERFACE_SOURCES)
    list(FILTER views_sources INCLUDE REGEX "\\.(cpp|mm)$")
    set_property(SOURCE ${views_sources} APPEND PROPERTY COMPILE_OPTIONS -O0)
endif()

# A host of our own (the VST3 host harness, the module benchmark) carries its
# own copy with VST3 hosting switched on, and loads the built bundle from disk.
# Where the tests are built, it is compiled as their own code is
# (tests/CMakeLists.txt): the module it loads keeps the tree's flags.
if(VEXMORE_BUILD_TESTS OR VEXMORE_BUILD_BENCH)
    vexmore_juce_library(vexmore_host_juce JUCE_PLUGINHOST_VST3=1)
endif()
