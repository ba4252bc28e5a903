#!/bin/sh
# Runs one test on an X server of its own that no other client has touched yet,
# as a host meets a bare X server: none of the window manager's atoms exist there
# until someone makes them. Exits 77 (skipped) where Xvfb is not installed.
# Stopped by a signal, it takes the server and its folder with it once the test
# has ended, and exits with the signal's status; killed outright, it leaves the
# folder to the next run.
set -u
. "$(dirname "$0")/../scratch-folder.sh"
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 77; }

scratch=$(scratch_folder vexmore-display) || exit 1
fifo="$scratch/display"
server=""
# The folder goes before the wait: a server slow to end must not leave it to
# the test command's last resort.
cleanup()
{
    [ -z "$server" ] || kill "$server" 2>/dev/null
    rm -rf "$scratch"
    [ -z "$server" ] || wait "$server" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mkfifo "$fifo" || exit 1

# The server picks a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >"$scratch/xvfb.log" 2>&1 &
server=$!
number=$(head -n 1 "$fifo")

if [ -z "$number" ]; then
    cat "$scratch/xvfb.log"
    exit 1
fi

DISPLAY=":$number" "$@"
