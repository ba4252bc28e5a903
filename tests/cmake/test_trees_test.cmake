# Fails when a test would run in no build tree: a test without a tree label
# (added with add_test alone), or a name in the tree table that is no test.
#
# cmake -DCTEST=<ctest> -DBUILD_DIR=<tree> -DTREES=<label regex>
#       -DUNKNOWN_NAMES=<names> -P <this file>

set(failures "")
if(UNKNOWN_NAMES)
    string(APPEND failures "The tree table names tests that do not exist: ${UNKNOWN_NAMES}\n")
endif()

execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} -N -LE "${TREES}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
string(REGEX MATCH "Total Tests: ([0-9]+)" total "${listing}")
if(NOT result EQUAL 0 OR NOT total)
    string(APPEND failures "ctest could not list the tests: ${errors}\n")
elseif(NOT CMAKE_MATCH_1 EQUAL 0)
    string(REGEX MATCHALL "Test +#[0-9]+: [A-Za-z0-9_]+" unplaced "${listing}")
    string(REGEX REPLACE "Test +#[0-9]+: " "" unplaced "${unplaced}")
    string(APPEND failures "These tests run in no tree (see tests/CMakeLists.txt): ${unplaced}\n")
endif()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
