#!/bin/sh
# Configures build-tsan: the clang tree under ThreadSanitizer in which the
# tests that run the audio, message and loader threads together are built.
# clang, as in the sanitizer tree: it builds this tree in three quarters of the
# CPU time gcc takes (gcc's precompiled header, read by every test source, is
# five times the size). -O1 with line tables.
set -eu
cd "$(dirname "$0")/.."

. scripts/clang.sh

# A tree an older test command configured with gcc is configured afresh: CMake
# keeps the compiler a tree was first configured with.
cache=build-tsan/CMakeCache.txt
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang' "$cache"; then
    rm -rf "$cache" build-tsan/CMakeFiles
fi

configure_clang_tree build-tsan "-O1 -g1 -DNDEBUG" \
    -DVEXMORE_SANITIZERS=thread -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=OFF
