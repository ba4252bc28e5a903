#!/bin/sh
# Installs what is missing, builds both plug-in modules in Release and installs
# them for the current user: ~/.vst3/vexmore.vst3 and ~/.clap/vexmore.clap.
# The tree (build-release) is the test command's release tree too.
set -eu
cd "$(dirname "$0")/.."

scripts/packages.sh build

build=build-release
jobs=$(nproc 2>/dev/null || echo 2)
scripts/configure-release.sh modules
cmake --build "$build" -j "$jobs" --target vexmore_VST3
if cmake --build "$build" --target help | grep -q vexmore_CLAP; then
    cmake --build "$build" -j "$jobs" --target vexmore_CLAP
fi

vst3="$build/vexmore_artefacts/Release/VST3/vexmore.vst3"
clap=$(find "$build" -name vexmore.clap -type f | head -n 1)
scripts/install-modules.sh "$vst3" ${clap:+"$clap"}
