# The sample cache sits in engine/ but below the model: the Controller asks it
# for every sample the document names, and the engine plays what it loaded.
set(VEXMORE_SAMPLE_SOURCES
    ${PROJECT_SOURCE_DIR}/engine/AudioData.h
    ${PROJECT_SOURCE_DIR}/engine/AudioLoader.h
    ${PROJECT_SOURCE_DIR}/engine/SampleCache.h
    ${PROJECT_SOURCE_DIR}/engine/SampleCache.cpp
    ${PROJECT_SOURCE_DIR}/engine/SampleFileHeader.h
    ${PROJECT_SOURCE_DIR}/engine/SampleFileHeader.cpp)

# vexmore_folder_library(<target> <folder> [libraries it links...])
# A folder's library is every source below it; adding a file needs no edit here.
function(vexmore_folder_library name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
        ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    # The CLAP adapter is its own module, not part of the shared product code.
    list(FILTER sources EXCLUDE REGEX "/plugin/clap/")
    list(REMOVE_ITEM sources ${VEXMORE_SAMPLE_SOURCES})
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")

    if(compiled)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARGN} vexmore_juce)
        target_compile_options(${name} PRIVATE -Wall -Wextra)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARGN} vexmore_juce)
    endif()
endfunction()
