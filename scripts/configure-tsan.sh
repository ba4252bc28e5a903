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

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
    -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld \
    -DVEXMORE_SANITIZERS=thread -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=OFF
