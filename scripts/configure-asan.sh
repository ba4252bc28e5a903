#!/bin/sh
# Configures build-asan: one clang tree under AddressSanitizer and
# UndefinedBehaviorSanitizer with libFuzzer's coverage hooks, in which both the
# sanitizer stage's tests and the fuzzers are built, and the render benchmarks
# are compiled (not run) as the tests' own code is. -O1 with line tables only:
# reports keep their file and line, and the tree builds in a fraction of the time.
set -eu
cd "$(dirname "$0")/.."

. scripts/clang.sh

configure_clang_tree build-asan "-O1 -gline-tables-only -DNDEBUG" \
    -DVEXMORE_FUZZ=ON -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=ON
