# The sample cache sits in engine/ but below the model: the Controller asks it
# for every sample the document names, and the engine plays what it loaded.
set(VEXMORE_SAMPLE_SOURCES
    ${PROJECT_SOURCE_DIR}/engine/AudioData.h
    ${PROJECT_SOURCE_DIR}/engine/AudioLoader.h
    ${PROJECT_SOURCE_DIR}/engine/SampleCache.h
    ${PROJECT_SOURCE_DIR}/engine/SampleCache.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/SampleFileHeader.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/SampleFileHeader.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/SampleFileReader.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/SampleFileTypes.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/SampleFileTypes.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/FileBytes.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/RegularFileStream.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/RegularFileStream.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/ChunkWalk.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/ChunkWalk.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/PcmLayout.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/PcmLayout.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/PcmSampleReader.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/PcmSampleReader.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/WavFileHeader.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/WavFileHeader.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/AiffFileHeader.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/AiffFileHeader.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/FlacSampleReader.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/FlacSampleReader.cpp
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/OggVorbisSampleReader.h
    ${PROJECT_SOURCE_DIR}/engine/samplefiles/OggVorbisSampleReader.cpp)

# Nearly every source reads JUCE's headers, and parsing them is most of what a
# source costs to compile. The product's libraries are compiled up to 48 sources
# at a time (a unity build), so those headers are read, and the JUCE code the
# sources share is compiled, once per batch: a library of up to 48 sources is
# one batch, and with gcc the libraries compile in three fifths of the CPU time
# batches of 12 took. Names private to a source must therefore be unique within
# its library.
option(VEXMORE_UNITY_BUILD "Compile the product's libraries in batches of sources" ON)

# vexmore_product_library(<target> <sources...>)
function(vexmore_product_library name)
    add_library(${name} STATIC ${ARGN})
    vexmore_product_sources(${name})
endfunction()

# vexmore_product_sources(<target>): how the product's sources are compiled.
function(vexmore_product_sources name)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC vexmore_juce)
    target_compile_options(${name} PRIVATE -Wall -Wextra)
    set_target_properties(${name} PROPERTIES
        UNITY_BUILD ${VEXMORE_UNITY_BUILD}
        UNITY_BUILD_BATCH_SIZE 48)
endfunction()

# Folders below a library's folder that are not part of it: the CLAP adapter
# and the VST3 client are the modules' own, and the content-pack machinery is a
# library of its own under the editor's.
set(VEXMORE_SEPARATE_FOLDERS plugin/clap plugin/vst3 ui/content)

# vexmore_folder_library(<target> <folder> [libraries it links...])
# A folder's library is every source below it, less the separate folders inside
# it; adding a file needs no edit here.
function(vexmore_folder_library name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
        ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    foreach(separate IN LISTS VEXMORE_SEPARATE_FOLDERS)
        if(separate MATCHES "^${folder}/")
            list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${separate}/")
        endif()
    endforeach()
    list(REMOVE_ITEM sources ${VEXMORE_SAMPLE_SOURCES})
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")

    # The sources that read the X headers are a batch of their own: their
    # macros (None, Bool, Status...) would break the names of any other batch,
    # and they read JUCE's headers with the X declarations, so not from the
    # precompiled header the other batches share.
    set(x_sources)
    foreach(source IN LISTS compiled)
        file(STRINGS ${source} reads_x_headers REGEX "X11/|JUCE_GUI_BASICS_INCLUDE_XHEADERS")
        if(reads_x_headers)
            list(APPEND x_sources ${source})
        endif()
    endforeach()
    list(REMOVE_ITEM sources ${x_sources})

    if(compiled)
        vexmore_product_library(${name} ${sources})
        target_link_libraries(${name} PUBLIC ${ARGN})
        if(x_sources)
            add_library(${name}_x OBJECT ${x_sources})
            vexmore_product_sources(${name}_x)
            target_link_libraries(${name}_x PRIVATE ${ARGN})
            set_target_properties(${name}_x PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
            target_sources(${name} PRIVATE $<TARGET_OBJECTS:${name}_x>)
        endif()
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARGN} vexmore_juce)
    endif()
endfunction()

# vexmore_header_library(<name> LINK <libraries...> HEADERS <headers...>)
# With clang, a precompiled header of <headers>, compiled as a unit linking
# <libraries> is, made by a library of its own (one empty unit, linked by
# nothing) that targets reuse (REUSE_FROM <name>), so no tree builds another
# target to get it. A precompiled header serves only units compiled with its
# own flags and definitions. gcc's is five times the size and read whole by
# every unit: beside a dozen other compiles it cost each more than it saved,
# so with gcc there is no such library.
function(vexmore_header_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK;HEADERS")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "")
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE ${arg_LINK})
    target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
endfunction()

# Even a batch spends half its compile reading JUCE's headers, so the libraries
# read them from one precompiled header.
# vexmore_share_precompiled_headers(<libraries...>): the libraries take it. They
# must see what vexmore_qlw's users see (the resources' definitions among it).
function(vexmore_share_precompiled_headers)
    vexmore_header_library(vexmore_product_pch LINK vexmore_qlw
        HEADERS <juce_audio_processors/juce_audio_processors.h> <juce_dsp/juce_dsp.h>)
    if(NOT TARGET vexmore_product_pch)
        return()
    endif()
    target_compile_options(vexmore_product_pch PRIVATE -Wall -Wextra)
    foreach(library IN LISTS ARGN)
        target_precompile_headers(${library} REUSE_FROM vexmore_product_pch)
    endforeach()
endfunction()
