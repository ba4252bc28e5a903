#!/bin/sh
# The test command, interrupted, stops every build and test it started and all
# they started in turn: nothing keeps testing in a tree the next run rebuilds.
# Its builds and tests are stand-ins here (VEXMORE_TEST_STAND_INS) that start
# processes as a build and a test run do: children, grandchildren, one that
# outlives its parent, one that ignores TERM and INT as a hung test may, and
# one in a process group of its own, as ninja runs each compile; the test run's
# go through tests/run-isolated.sh, as ctest runs them. It runs without a
# DISPLAY, as CI does, so the command brings up its private display, which must
# go too, and in a temporary folder of its own, which must be left empty: the
# display's, the logs' and the tests' scratch folders go with the command. A
# run that ends keeps its statuses and output. Every run ends with its summary,
# and an argument it does not take starts nothing.
#
# test_command_interrupt_test.sh <scripts/test.sh>
set -eu
command=$1
isolated="$(dirname "$command")/../tests/run-isolated.sh"
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed: the command's private display needs it"; exit 1; }
work=$(mktemp -d)
script=""

# Whatever a failed case leaves is killed, also when ctest stops this test.
leftovers()
{
    trap '' INT TERM HUP
    [ -z "$script" ] || kill -KILL "-$script" 2>/dev/null || true
    for pid in $(cat "$work"/*/pids 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap leftovers EXIT
trap 'exit 143' INT TERM HUP

cat >"$work/stand-ins.sh" <<'EOF'
install_packages() { :; }
configure_release() { echo "release configured"; }
configure_sanitizers()
{
    echo "sanitizers configured"
    case $STAND_IN_CASE in broken) echo "no compiler"; return 2 ;; esac
}

# spawn <step>: the processes a build or a test run starts, their ids noted.
spawn()
{
    echo $$ >>"$STAND_IN_DIR/pids"
    sleep 120 &
    echo $! >>"$STAND_IN_DIR/pids"
    sh -c 'sleep 120 & echo $! >>"$STAND_IN_DIR/pids"; wait' &
    echo $! >>"$STAND_IN_DIR/pids"
    ( sleep 120 & echo $! >>"$STAND_IN_DIR/pids" )
    sh -c 'trap "" INT TERM; while :; do sleep 1; done' &
    echo $! >>"$STAND_IN_DIR/pids"
    perl -e 'setpgrp (0, 0); $SIG{TERM} = $SIG{INT} = "IGNORE"; sleep 120' &
    echo $! >>"$STAND_IN_DIR/pids"
    echo "$1" >>"$STAND_IN_DIR/running"
}

# The release build's ninja, as a real one runs: its jobs' units at once,
# then its last unit alone, during which the next build starts.
build_release()
{
    case $STAND_IN_CASE in
    ends) "$STAND_IN_DIR/../ninja" "$build_jobs" 6 && echo "release ended" >>"$STAND_IN_DIR/order" ;;
    *-ahead) "$STAND_IN_DIR/../ninja" "$build_jobs" 120 ;;
    esac
    echo "release built"
}
test_release()
{
    echo "release tested"
    case $STAND_IN_CASE in ends) return 0 ;; esac
    "$STAND_IN_ISOLATED" sh -c '. "$STAND_IN_DIR/../stand-ins.sh"; spawn test_release; wait'
}
build_sanitizers()
{
    case $STAND_IN_CASE in
    ends) echo "sanitizers started" >>"$STAND_IN_DIR/order"; echo "sanitizers built"; return 0 ;;
    esac
    spawn build_sanitizers
    wait
}
# As ctest ends a run with a failed test.
test_sanitizers()
{
    echo "sanitizers failed"
    printf '50%% tests passed, 1 tests failed out of 2\n\nThe following tests FAILED:\n\t  7 - frames_test (Failed)\n'
    return 8
}
EOF
# Named so, as the command looks for a build's ninja by its name.
cat >"$work/ninja" <<'EOF'
#!/bin/sh
# ninja <jobs> <seconds>: <jobs> units for three seconds, then one for <seconds>.
echo $$ >>"$STAND_IN_DIR/pids"
i=0
while [ "$i" -lt "$1" ]; do
    sleep 3 &
    echo $! >>"$STAND_IN_DIR/pids"
    i=$((i + 1))
done
wait
sleep "$2" &
echo $! >>"$STAND_IN_DIR/pids"
echo ninja >>"$STAND_IN_DIR/running"
wait
EOF
chmod +x "$work/ninja"

# alive <pid>: the process runs (a zombie has ended; no init reaps it at once).
alive()
{
    stat=""
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    state=${stat##*) }
    state=${state%% *}
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# started <case>: how many stand-ins have started their processes.
started()
{
    count=0
    if [ -f "$work/$1/running" ]; then
        while read -r _; do count=$((count + 1)); done <"$work/$1/running"
    fi
    echo "$count"
}

# start <case> [argument]: the command with its stand-ins, in a process group of its own
# as a terminal's foreground job is, with its id in $script. Started in the
# background, it would ignore INT, as a shell's background jobs do.
start()
{
    mkdir "$work/$1" "$work/$1/tmp"
    STAND_IN_DIR="$work/$1" STAND_IN_CASE=$1 VEXMORE_TEST_STAND_INS="$work/stand-ins.sh" \
    STAND_IN_ISOLATED="$isolated" TMPDIR="$work/$1/tmp" VEXMORE_TEST_STAGES="release sanitizers" \
        setsid env -u DISPLAY -u XAUTHORITY --default-signal=INT,QUIT sh "$command" ${2:+"$2"} >"$work/$1/output" 2>&1 &
    script=$!
}

# note_display <case>: the process id of the case's private X server (the
# command's child), noted with the stand-ins'.
note_display()
{
    noted="$work/$1/pids"
    server=""
    for stat in /proc/[0-9]*/stat; do
        { read -r line <"$stat"; } 2>/dev/null || continue
        # shellcheck disable=SC2086
        set -- ${line##*) }
        case $line in *" (Xvfb) "*) [ "$2" = "$script" ] && server=${line%% *} ;; esac
    done
    if [ -n "$server" ]; then echo "$server" >>"$noted"; else fail "no private display came up"; fi
}

# left_behind <case>: fails if the command left anything in its temporary folder.
left_behind()
{
    left=$(ls -A "$work/$1/tmp")
    [ -z "$left" ] || fail "left in its temporary folder: $(echo "$left" | tr "\n" " ")"
}

# finish <case>: waits for the command (a minute at most) and leaves its exit
# status in $status. The watchdog takes its timer with it when it is stopped,
# and holds nothing of this test's output open (ctest waits for that to close).
finish()
{
    (
        sleep 60 &
        timer=$!
        trap 'kill "$timer" 2>/dev/null; exit 0' TERM
        wait "$timer" && kill -KILL "-$script" 2>/dev/null
    ) >/dev/null 2>&1 &
    watchdog=$!
    status=0
    wait "$script" || status=$?
    kill "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
    script=""
}

failures=0
failed=""
fail()
{
    echo "FAILED ($case): $*"
    if [ "$failed" != "$case" ]; then sed 's/^/    | /' "$work/$case/output"; fi
    failed=$case
    failures=$((failures + 1))
}

# Each interrupt: its signal, sent to the command's process group (as Ctrl-C
# and a closed terminal are) or to the script alone (as kill and timeout do),
# and the exit status it gives. "ahead" sends it to the group while the release
# build's last unit and the sanitizer build run together.
for interrupt in "INT group 130" "TERM group 143" "TERM script 143" "HUP group 129" "INT ahead 130"; do
    # shellcheck disable=SC2086
    set -- $interrupt
    case="$1-$2"
    start "$case"
    # Interrupted once a stage's tests and the next stage's build both run.
    waited=0
    while [ "$(started "$case")" -lt 2 ] && [ "$waited" -lt 300 ]; do
        sleep 0.2
        waited=$((waited + 1))
    done
    if [ "$waited" -ge 300 ]; then
        finish
        fail "the stand-ins did not start"
        continue
    fi
    note_display "$case"
    if [ "$2" = script ]; then kill "-$1" "$script"; else kill "-$1" "-$script"; fi
    finish
    [ "$status" = "$3" ] || fail "exit status $status, not $3"
    tail -n 1 "$work/$case/output" | grep -q "^---- exit status $3: stopped by $1$" || fail "no summary ends the output"
    # Its cleanup has sent the last signal when it exits; a killed process
    # takes a moment to end.
    sleep 0.5
    survivors=""
    for pid in $(cat "$work/$case/pids"); do
        if alive "$pid"; then survivors="$survivors $pid"; fi
    done
    [ -z "$survivors" ] || fail "still running after the command exited:$survivors"
    left_behind "$case"
done

# A run that ends: each stage's output in order, and a failed stage fails the run.
case=ends
start "$case"
finish
[ "$status" = 1 ] || fail "exit status $status, not 1"
left_behind "$case"
if ! awk '/^==== Build: Release/ { b1 = NR } /^release configured$/ { c1 = NR } /^release built$/ { r1 = NR }
          /^==== Build: AddressSanitizer/ { b2 = NR } /^sanitizers configured$/ { c2 = NR } /^sanitizers built$/ { r2 = NR }
          /^==== Tests: Release/ { t1 = NR } /^release tested$/ { o1 = NR }
          /^==== Tests: AddressSanitizer/ { t2 = NR } /^sanitizers failed$/ { o2 = NR }
          END { exit !(b1 < c1 && c1 < r1 && r1 < b2 && b2 < c2 && c2 < r2 && r2 < t1 && t1 < o1 && o1 < t2 && t2 < o2) }' \
        "$work/$case/output"; then
    fail "the stages' output is not whole and in order"
fi
# The summary: each stage's result, the failed test, the status.
if ! awk '/^==== Summary$/ { s = NR } /^release +built in [0-9]+ s, tests passed in [0-9]+ s$/ { r = NR }
          /^sanitizers +built in [0-9]+ s, tests FAILED in [0-9]+ s \(1 of 2 failed\)$/ { t = NR }
          /^FAILED in sanitizers: frames_test \(Failed\)$/ { f = NR } { last = $0 }
          END { exit !(s && s < r && r < t && t < f && last == "---- exit status 1: failed") }' "$work/$case/output"; then
    fail "the summary does not say how the run ended"
fi
# The sanitizer build started while the release build's last unit ran.
if [ "$(cat "$work/$case/order" 2>/dev/null)" != "$(printf 'sanitizers started\nrelease ended')" ]; then
    fail "the sanitizer build did not start during the release build's last unit"
fi

# A tree that does not configure fails the run before any build, with its output.
case=broken
start "$case"
finish
[ "$status" = 1 ] || fail "exit status $status, not 1"
left_behind "$case"
grep -q "^no compiler$" "$work/$case/output" || fail "the failed configure's output is not shown"
! grep -q "^release built$" "$work/$case/output" || fail "a build ran after a tree failed to configure"

# An argument it does not take gets the usage, and nothing starts.
for argument in --help --stages; do
    case=usage$argument
    start "$case" "$argument"
    finish
    [ "$status" = 2 ] || fail "$argument: exit status $status, not 2"
    grep -q "^usage: " "$work/$case/output" || fail "$argument: no usage"
    ! grep -q "configured" "$work/$case/output" || fail "$argument: a run started"
done

[ "$failures" -eq 0 ] || exit 1
echo "The test command stops all it started on INT, TERM and HUP, reports how every run ended, and starts nothing on an argument it does not take"
