#!/bin/sh
# Installs what is missing, builds both plug-in modules in Release and installs
# them for the current user: ~/.vst3/vexmore.vst3 and ~/.clap/vexmore.clap.
# The tree (build-release) is the test command's release tree too.
#
# Under sudo, only the packages are root's: the build and the modules belong to
# the user who ran sudo, whose hosts look in their own home, and whose next
# install would find a tree left owned by root closed to them.
set -eu
cd "$(dirname "$0")/.."
here=$(pwd)
build=build-release

if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    if ! id -u -- "$SUDO_USER" >/dev/null 2>&1; then
        echo "sudo names the user $SUDO_USER, who is not known here. Run $here/scripts/install.sh as yourself, without sudo." >&2
        exit 1
    fi
    scripts/packages.sh build
    # A tree an earlier install under sudo left owned by root goes back to the user.
    if [ -e "$build" ]; then
        chown -R -h -- "$SUDO_USER" "$build"
    fi
    exec runuser -u "$SUDO_USER" -- "$here/scripts/install.sh"
fi

scripts/packages.sh build "$here/scripts/install.sh"

jobs=$(nproc 2>/dev/null || echo 2)
scripts/configure-release.sh modules
cmake --build "$build" -j "$jobs" --target vexmore_VST3
if cmake --build "$build" --target help | grep -q vexmore_CLAP; then
    cmake --build "$build" -j "$jobs" --target vexmore_CLAP
fi

vst3="$build/vexmore_artefacts/Release/VST3/vexmore.vst3"
clap=$(find "$build" -name vexmore.clap -type f | head -n 1)
scripts/install-modules.sh "$vst3" ${clap:+"$clap"}

if [ "$(id -u)" -eq 0 ]; then
    echo "Installed for root, in $HOME: hosts that other users run do not look there."
    echo "To install for a user, run $here/scripts/install.sh as that user (with sudo if packages are missing)."
fi
