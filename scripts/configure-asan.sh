#!/bin/sh
# Configures build-asan: one clang tree under AddressSanitizer and
# UndefinedBehaviorSanitizer with libFuzzer's coverage hooks, in which both the
# sanitizer stage's tests and the fuzzers are built, and the render benchmarks
# are compiled (not run) as the tests' own code is. -O1 with line tables only:
# reports keep their file and line, and the tree builds in a fraction of the time.
set -eu
cd "$(dirname "$0")/.."

. scripts/clang.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
    -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld \
    -DVEXMORE_FUZZ=ON -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=ON
