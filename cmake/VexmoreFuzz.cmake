# Fuzz builds (-DVEXMORE_FUZZ=ON, clang only): the whole product, JUCE included,
# carries libFuzzer's coverage hooks and runs under AddressSanitizer and
# UndefinedBehaviorSanitizer, so a fault anywhere under a loader is a finding.
# The fuzz executables themselves are in tests/fuzz.
#
# Included before the sanitizer flags are applied: the sanitizers come from
# VEXMORE_SANITIZERS, which this only fills in.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VEXMORE_FUZZ needs clang (and libclang-rt-14-dev for libFuzzer): "
                        "configure with -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
endif()

if("thread" IN_LIST VEXMORE_SANITIZERS)
    message(FATAL_ERROR "VEXMORE_FUZZ runs under address and undefined; it cannot be combined with thread")
endif()

foreach(sanitizer address undefined)
    if(NOT sanitizer IN_LIST VEXMORE_SANITIZERS)
        list(APPEND VEXMORE_SANITIZERS ${sanitizer})
    endif()
endforeach()

# The coverage hooks everywhere; only the fuzz executables link libFuzzer itself.
add_compile_options(-fsanitize=fuzzer-no-link
                    -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/tests/fuzz/sanitizer-ignorelist.txt)
add_link_options(-fsanitize=fuzzer-no-link)
