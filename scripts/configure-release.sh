#!/bin/sh
# Configures build-release: the one Release tree that the install command
# builds the modules in and the test command's release stage builds the tests
# and benchmarks in, so neither rebuilds what the other built. Ninja, and the
# system's default linker (GNU ld on Debian), as a plain CMake build uses.
#   scripts/configure-release.sh modules   the plug-in modules only
#   scripts/configure-release.sh tests     those, plus the tests and benchmarks
set -eu
cd "$(dirname "$0")/.."

case "${1:-}" in
    modules) extras="-DVEXMORE_BUILD_TESTS=OFF -DVEXMORE_BUILD_BENCH=OFF" ;;
    tests)   extras="-DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=ON" ;;
    *) echo "usage: scripts/configure-release.sh modules|tests" >&2; exit 2 ;;
esac

# A tree an older install configured for Makefiles is configured afresh; its
# objects could not be reused by Ninja anyway.
cache=build-release/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    rm -rf "$cache" build-release/CMakeFiles
fi

# Only which targets exist differs between the two: every compile and link
# flag is the same, so switching keeps each object and library built.
# shellcheck disable=SC2086
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release $extras
