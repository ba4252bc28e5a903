#!/bin/sh
# Installs the Debian packages that building and testing vexmore need, when any
# of them is missing. Uses sudo when not run as root.
set -eu

packages="
    build-essential cmake pkg-config git python3
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libcurl4-gnutls-dev
    libfreetype-dev libfontconfig-dev fonts-dejavu-core
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libasound2-dev
    libgtest-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth
"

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
else
    run="sudo"
fi
$run env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$run env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
