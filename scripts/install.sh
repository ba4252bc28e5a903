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
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/vexmore.vst3"
cp -R "$vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/vexmore.vst3"

clap=$(find "$build" -name vexmore.clap -type f | head -n 1)
if [ -n "$clap" ]; then
    mkdir -p "$HOME/.clap"
    cp "$clap" "$HOME/.clap/vexmore.clap"
    echo "Installed $HOME/.clap/vexmore.clap"
fi
