#!/bin/sh
# Installs the Debian packages vexmore needs, when any of them is missing.
#   scripts/packages.sh build   what building and installing the modules needs
#   scripts/packages.sh test    that, plus the test tool chain (the default)
#   scripts/packages.sh hosts   that, plus the DAWs the modules are tried in by hand
#                               (under Xvfb with a window manager)
# Runs apt-get directly as root, through sudo otherwise.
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
    *) echo "usage: scripts/packages.sh [build|test|hosts]" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
else
    echo "These Debian packages are missing:$missing" >&2
    echo "Installing them needs root, and sudo is not installed here." >&2
    echo "Run this command again as root (for example: su -c '$0 ${1:-test}'), or install sudo first." >&2
    exit 1
fi
$run env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$run env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
