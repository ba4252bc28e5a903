#!/bin/sh
# Runs one test with HOME, the XDG folders and TMPDIR in a fresh temporary
# folder, so no test reads or writes the real user's presets, skins or
# settings, and whatever it makes goes with the folder. Stopped by a
# signal, it removes the folder once the test has ended and exits with the
# signal's status; killed outright, it leaves the folder to the next run.
set -u
. "$(dirname "$0")/scratch-folder.sh"
scratch=$(scratch_folder vexmore-test) || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mkdir -p "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/state" "$scratch/tmp"
HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" TMPDIR="$scratch/tmp" "$@"
