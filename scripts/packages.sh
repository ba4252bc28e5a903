#!/bin/sh
# Installs the Debian packages vexmore needs, when any of them is missing.
#   scripts/packages.sh build [<next>]  what building and installing the modules needs
#   scripts/packages.sh test [<next>]   that, plus the test tool chain (the default)
#   scripts/packages.sh hosts [<next>]  that, plus the DAWs the modules are tried in by hand
#                                       (under Xvfb with a window manager)
# Runs apt-get directly as root, through sudo otherwise. Where neither is
# possible it says which command to run as root, and then <next> (the
# caller's own command, by its whole path) to go on.
set -eu

build_packages="
    build-essential cmake ninja-build pkg-config git python3
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libcurl4-gnutls-dev
    libfreetype-dev libfontconfig-dev fonts-dejavu-core
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libasound2-dev
"
test_packages="
    libgtest-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev lld
    xvfb xauth libxtst-dev
"
host_packages="
    qtractor jackd2 ardour openbox xdotool
"

case "${1:-test}" in
    build) packages=$build_packages ;;
    test)  packages="$build_packages $test_packages" ;;
    hosts) packages="$build_packages $test_packages $host_packages" ;;
    *) echo "usage: scripts/packages.sh [build|test|hosts] [<next command>]" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
else
    # quoted <word>: the word as a shell reads it back, quoted where it must be.
    quoted()
    {
        case $1 in
            '' | *[!A-Za-z0-9_./:=+-]*) printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")" ;;
            *) printf '%s' "$1" ;;
        esac
    }
    here=$(cd "$(dirname "$0")" && pwd)
    {
        echo "vexmore needs these Debian packages, and installing them needs root (sudo is not installed here):"
        echo " $missing"
        echo "Install them as root with:"
        echo "    su -c $(quoted "$(quoted "$here/packages.sh") ${1:-test}")"
        if [ -n "${2:-}" ]; then
            echo "then run $(quoted "$2") again."
        else
            echo "then run again the command that needed them."
        fi
    } >&2
    exit 1
fi

echo "Installing:$missing"
$run env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$run env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
