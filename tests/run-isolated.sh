#!/bin/sh
# Runs one test with HOME and the XDG folders in a fresh temporary folder, so no
# test reads or writes the real user's presets, skins or settings.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vexmore-test.XXXXXX") || exit 1
mkdir -p "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/state"
HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" "$@"
status=$?
rm -rf "$scratch"
exit $status
