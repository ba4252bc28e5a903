#!/bin/sh
# Builds everything and runs the whole test suite, in stages. Each stage's tree
# builds only what its tests need; tests/CMakeLists.txt says which tree runs
# which test (the test's ctest labels), and every test runs in at least one:
#   release     - both modules, the host harnesses that load them, the tests of
#                 the optimised build (renders, allocation and lock counters,
#                 the long run) and the module benchmark, in Release with the
#                 default compiler and linker
#   sanitizers  - every other unit test under AddressSanitizer and
#                 UndefinedBehaviorSanitizer (clang), and the render benchmarks
#                 compiled as the tests' own code is
#   threads     - the tests that run the audio and message threads together,
#                 under ThreadSanitizer (clang)
#   fuzz        - every fuzz target (tests/fuzz), a minute each
# Every stage's tree is configured first, all at once. Each stage's tests run in
# the background while the later stages build, and a build starts once the one
# before it is down to its last few units.
# Pick stages with VEXMORE_TEST_STAGES="release threads" (default: all).
# Interrupted (Ctrl-C, TERM, a closed terminal), it stops every build and test
# it started, with whatever they started in turn, removes its private display
# and every folder it or its tests made, and exits with the signal's status.
set -eu
cd "$(dirname "$0")/.."

usage()
{
    cat >&2 <<'EOF'
usage: scripts/test.sh
Builds everything and runs every test stage (release, sanitizers, threads,
fuzz); VEXMORE_TEST_STAGES="release threads" picks some. It takes no
arguments. It ends with a summary: each stage's result and time, each failed
test, and the exit status (0 when every stage passed).
EOF
    exit 2
}

stages=${VEXMORE_TEST_STAGES:-release sanitizers threads fuzz}
# Each step runs as "scripts/test.sh --step <jobs> <build jobs> <step>
# <arguments>" in a process group of its own (run_step), with the counts of the run.
step_only=""
if [ $# -gt 0 ] && [ "$1" != --step ]; then
    usage
elif [ $# -gt 0 ]; then
    [ $# -ge 4 ] || { echo "usage: scripts/test.sh --step <jobs> <build jobs> <step> [arguments]" >&2; exit 2; }
    jobs=$2
    build_jobs=$3
    shift 3
    step_only=$1
else
    jobs=$(nproc 2>/dev/null || echo 2)
    # Compiles run four jobs a core: a job waiting on the disk or the linker
    # leaves no core idle, and on a machine that other work shares, the build's
    # share of the cores grows with its jobs. A compile takes up to 1.5 GB
    # (JUCE's largest units under the sanitizers), so they are held to what the
    # memory allows once 4 GB are set aside for the earlier stages' tests, which
    # run meanwhile, counting the last units of the build before (below).
    memory_jobs=$(awk '/^MemAvailable:/ { n = int(($2 - 4194304) / 1572864); print (n > 1 ? n : 1) }' /proc/meminfo 2>/dev/null || echo 2)
    build_jobs=$((jobs * 4 + 2))
    if [ $((build_jobs + build_jobs / 4)) -gt "$memory_jobs" ]; then
        build_jobs=$((memory_jobs * 4 / 5))
        [ "$build_jobs" -ge 1 ] || build_jobs=1
    fi
fi
# The next stage's build starts while this one's last units (a quarter of its
# jobs, at least one) still compile or link: the longest unit of a tree (JUCE's
# views module) ends its build alone, leaving the cores to other work for a
# minute on a small machine.
last_units=$((build_jobs / 4))
[ "$last_units" -ge 1 ] || last_units=1
# Tests run one a core where they play audio against timers and the display
# (the release and ThreadSanitizer stages: more at once only slowed them on a
# busy machine), two a core under AddressSanitizer, where they mostly compute.
# Each fuzz target runs its full minute, all of them at once (a target left
# for a batch of its own would add a minute).
sanitizer_test_jobs=$((jobs * 2))
status=0

# Each stage is a configure, a build and a test run. Every command in a step
# must succeed: the steps are chained, since a function called in a condition
# runs without the shell's -e.
install_packages()
{
    scripts/packages.sh
}
configure_release()
{
    # The install command's tree: what it built is reused, only the tree's
    # tests and the module benchmark are added.
    scripts/configure-release.sh tests
}
build_release()
{
    cmake --build build-release -j "$build_jobs" --target vexmore_tests_release
}
test_release()
{
    ctest --test-dir build-release --output-on-failure -j "$jobs" --timeout 600 -L '^release$'
}
configure_sanitizers()
{
    # The same clang tree builds the fuzzers (scripts/configure-asan.sh).
    scripts/configure-asan.sh
}
build_sanitizers()
{
    cmake --build build-asan -j "$build_jobs" --target vexmore_tests_sanitizers
}
test_sanitizers()
{
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
        ctest --test-dir build-asan --output-on-failure -j "$sanitizer_test_jobs" --timeout 1200 -L '^sanitizers$'
}
configure_threads()
{
    # Only what runs threads against each other needs this (slow) build.
    scripts/configure-tsan.sh
}
build_threads()
{
    cmake --build build-tsan -j "$build_jobs" --target vexmore_tests_threads
}
test_threads()
{
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 900 -L '^threads$'
}
configure_fuzz()
{
    # scripts/fuzz.sh configures the sanitizer tree itself, after that stage's
    # configure: two at once would write the same tree.
    :
}
build_fuzz()
{
    VEXMORE_FUZZ_BUILD_ONLY=1 JOBS=$build_jobs scripts/fuzz.sh
}
test_fuzz()
{
    JOBS=$build_jobs FUZZ_AT_ONCE=all scripts/fuzz.sh "${VEXMORE_FUZZ_SECONDS:-60}"
}
# configure_trees <log folder> <stage>...: configures the stages' trees at
# once, each writing to its log in the folder.
configure_trees()
{
    folder=$1
    shift
    configuring=""
    for stage in "$@"; do
        (
            configured=0
            "configure_$stage" >"$folder/configure-$stage" 2>&1 || configured=$?
            echo "$configured" >"$folder/configure-$stage.status"
        ) &
        configuring="$configuring $!"
    done
    for pid in $configuring; do wait "$pid"; done
    configured=0
    for stage in "$@"; do [ "$(cat "$folder/configure-$stage.status")" = 0 ] || configured=1; done
    return "$configured"
}
# stage_tests <stage> <log folder>: the stage's tests, noting when they end.
stage_tests()
{
    tested=0
    "test_$1" || tested=$?
    date +%s >"$2/$1.ended"
    echo "$tested" >"$2/$1.status"
    return "$tested"
}

# A file of shell functions named by VEXMORE_TEST_STAND_INS replaces any of
# the steps above (the test of this command's interruption runs stand-ins).
if [ -n "${VEXMORE_TEST_STAND_INS:-}" ]; then
    # shellcheck disable=SC1090
    . "$VEXMORE_TEST_STAND_INS"
fi

if [ -n "$step_only" ]; then
    "$@"
    exit
fi

# run_step <step> <arguments>: starts one of the steps above in the background,
# in a process group of its own, whose id is the process id it leaves in $step
# (which an interrupt stops until the caller clears it). Without one, a step's
# programs would share this script's group, and a test run in the background
# would ignore Ctrl-C and outlive the script, still testing in a tree the next
# run rebuilds. The step stays in the caller's session: the kernel schedules a
# session as one, and a session per step would give the caller's other work as
# much of the machine as all the builds together. Only a group is made (perl's
# setpgrp: the shell makes groups only with a terminal), and the process keeps
# its id.
run_step()
{
    perl -e 'setpgrp (0, 0); exec @ARGV or die "$ARGV[0]: $!\n"' sh scripts/test.sh --step "$jobs" "$build_jobs" "$@" &
    step=$!
}

# stop_steps <step>...: stops each step with everything it started. What a
# step started is noted first, by descent: ninja runs each compile in a process
# group of its own, which a signal to the step's group misses, and a process
# whose parent has gone is no one's descendant any more. The step's group is
# asked to stop (ninja and ctest pass it on to their jobs) and given three
# seconds (a test removes its scratch folder); then whatever is left in the
# group, or was noted, or descends from either, is killed.
stop_steps()
{
    [ $# -gt 0 ] || return 0
    started=$(descendants "$@")
    for step in "$@"; do
        kill -TERM "-$step" 2>/dev/null || kill -TERM "$step" 2>/dev/null || true
    done
    waited=0
    while [ "$waited" -lt 12 ]; do
        alive=""
        for step in "$@"; do
            if kill -0 "-$step" 2>/dev/null; then alive=1; fi
        done
        [ -n "$alive" ] || break
        sleep 0.25
        waited=$((waited + 1))
    done
    # shellcheck disable=SC2086
    for left in $(descendants $started); do kill -KILL "$left" 2>/dev/null || true; done
    for step in "$@"; do kill -KILL "-$step" 2>/dev/null || true; done
}

# descendants <process>...: these processes, those they started, and so on.
descendants()
{
    found=" $* "
    table=$(for stat in /proc/[0-9]*/stat; do
        { read -r line <"$stat"; } 2>/dev/null || continue
        # After the command's name: state, parent.
        # shellcheck disable=SC2086
        set -- ${line##*) }
        case $1 in Z|X) continue ;; esac
        echo "${line%% *} $2"
    done)
    grew=1
    while [ -n "$grew" ]; do
        grew=""
        while read -r pid parent; do
            case $found in *" $pid "*) continue ;; esac
            case $found in *" $parent "*) found="$found$pid "; grew=1 ;; esac
        done <<EOF
$table
EOF
    done
    echo "$found"
}

# The CI budget is counted on the clock: each step's own time, then the CPU
# time of everything so far.
took()
{
    echo "---- $1 took $(( ($(date +%s) - $2 + 30) / 60 )) min ($(( $(date +%s) - $2 )) s)"
    cpu_so_far
}
# cpu_so_far: the CPU time of this script and of all it started, as the shell
# counts it (in a command substitution it would count the substitution's own).
cpu_so_far()
{
    times >"$logs/times"
    { read -r cpu_own; read -r cpu_started; } <"$logs/times"
    echo "---- CPU so far, user and system: this script $cpu_own, its builds and tests $cpu_started"
}

# stage_result <stage>: how far the stage got, with its times.
stage_result()
{
    if [ ! -f "$logs/configure-$1.status" ]; then
        echo "not configured"
    elif [ "$(cat "$logs/configure-$1.status")" != 0 ]; then
        echo "configure FAILED"
    elif [ -f "$logs/$1.build" ]; then
        read -r build_status seconds <"$logs/$1.build"
        if [ "$build_status" != 0 ]; then
            echo "build FAILED after $seconds s"
        elif [ ! -f "$logs/$1.started" ]; then
            echo "built in $seconds s, tests not run"
        else
            since=$(cat "$logs/$1.started")
            if [ ! -f "$logs/$1.status" ]; then
                echo "built in $seconds s, tests interrupted after $(( $(date +%s) - since )) s"
                return
            fi
            spent=$(( $(cat "$logs/$1.ended") - since ))
            # ctest's count, where the stage has one.
            count=$(awk '/tests passed, .* tests failed out of/ { n = $NF; f = $4 } END { if (n != "") print " (" (f > 0 ? f " of " : "") n (f > 0 ? " failed)" : " tests)") }' "$logs/$1")
            if [ "$(cat "$logs/$1.status")" = 0 ]; then
                echo "built in $seconds s, tests passed in $spent s$count"
            else
                echo "built in $seconds s, tests FAILED in $spent s$count"
            fi
        fi
    elif [ -f "$logs/build-$1.started" ]; then
        echo "build interrupted after $(( $(date +%s) - $(cat "$logs/build-$1.started") )) s"
    else
        echo "not built"
    fi
}

# failed_tests <stage>: the stage's failed tests, one a line, as its runner
# (ctest, or the fuzz script) named them last.
failed_tests()
{
    [ -f "$logs/$1" ] || return 0
    awk '/^The following tests FAILED:/ { n = 0; listing = 1; next }
         listing && /^[ \t]*[0-9]+ - / { sub(/^[ \t]*[0-9]+ - /, ""); failed[++n] = $0; next }
         { listing = 0 }
         /^Fault found by [^ ]+: / {
             name = $4; sub(/:$/, "", name)
             fault[name] = substr($0, length("Fault found by " name ": ") + 1)
             next
         }
         /^Fuzzing found faults in:/ {
             sub(/^Fuzzing found faults in: */, ""); sub(/ *\(inputs in .*$/, "")
             n = split($0, failed, " ")
         }
         END {
             for (i = 1; i <= n; i++)
                 print failed[i] ((failed[i] in fault) ? " (" fault[failed[i]] ")" : "")
         }' "$logs/$1"
}

# summary <exit status>: the run's last lines, however it ends.
summary()
{
    echo
    echo "==== Summary"
    if [ -n "${logs:-}" ] && [ -d "$logs" ]; then
        for name in ${valid:-}; do
            printf '%-11s %s\n' "$name" "$(stage_result "$name")"
        done
        for name in ${unknown:-}; do
            printf '%-11s %s\n' "$name" "no such stage"
        done
        for name in ${valid:-}; do
            failed_tests "$name" | sed "s/^/FAILED in $name: /"
        done
    fi
    [ -z "${run_started:-}" ] || took "the whole run" "$run_started"
    case $1 in
    0)   echo "---- exit status 0: every stage passed" ;;
    129) echo "---- exit status 129: stopped by HUP" ;;
    130) echo "---- exit status 130: stopped by INT" ;;
    143) echo "---- exit status 143: stopped by TERM" ;;
    *)   echo "---- exit status $1: failed" ;;
    esac
}

# Editor tests need an X display; bring up a private one when there is none.
# Xvfb picks a free display number itself (-displayfd) and writes it down only
# once it accepts connections, so no other server is used by mistake and the
# tests never start before their display.
xvfb_pid=""
xvfb_dir=""
. tests/scratch-folder.sh
cleanup()
{
    # A second Ctrl-C must not cut the stopping short, nor a step that has
    # already gone (Xvfb shares the caller's process group, so a signal to
    # the group ends it first) end the cleanup under -e.
    ended_with=$?
    trap '' INT TERM HUP PIPE
    set +e
    steps="${step:-} ${building:-} ${ahead_step:-}"
    for tested in ${started_tests:-}; do steps="$steps $(cat "$logs/$tested.pid" 2>/dev/null)"; done
    # shellcheck disable=SC2086
    stop_steps $steps
    # What the tests' runners had no time to remove, once they have gone.
    sweep_scratch_folders vexmore-test
    sweep_scratch_folders vexmore-display
    if [ -n "${follower:-}" ]; then kill "$follower" 2>/dev/null; fi
    summary "$ended_with"
    if [ -n "${logs:-}" ]; then rm -rf "$logs"; fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    if [ -n "$xvfb_dir" ]; then rm -rf "$xvfb_dir"; fi
    return 0
}
# Stopped, it exits with the signal's status, as the signal would have.
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
# Each step's log and what the summary reads: results, times, process ids.
logs=$(mktemp -d)
run_started=$(date +%s)
valid=""
unknown=""
for name in $stages; do
    case $name in
    release|sanitizers|threads|fuzz) valid="$valid $name" ;;
    *) echo "unknown test stage: $name" >&2; unknown="$unknown $name"; status=1 ;;
    esac
done

install_packages
if [ -z "${DISPLAY:-}" ]; then
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "No DISPLAY and no Xvfb: the editor tests need one of them." >&2
        exit 1
    fi
    xvfb_dir=$(mktemp -d)
    mkfifo "$xvfb_dir/number"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
        3>"$xvfb_dir/number" >"$xvfb_dir/log" 2>&1 &
    xvfb_pid=$!
    # Ends when Xvfb writes its number, or with nothing when it exits first.
    number=$(head -n 1 "$xvfb_dir/number" || true)
    case $number in
        ''|*[!0-9]*)
            echo "Xvfb did not start:" >&2
            cat "$xvfb_dir/log" >&2
            exit 1 ;;
    esac
    export DISPLAY=":$number"
    echo "Editor tests use the private display $DISPLAY"
fi

title()
{
    case $1 in
    release)    echo "Release: the modules in hosts, the optimised build's tests" ;;
    sanitizers) echo "AddressSanitizer and UndefinedBehaviorSanitizer over the unit tests" ;;
    threads)    echo "ThreadSanitizer over the tests that share threads" ;;
    fuzz)       echo "Fuzzing every reader of outside data, a minute each" ;;
    esac
}

# Each stage's tests start as soon as their tree is built and run in the
# background, while the next stage builds and beside any earlier stage's tests
# still running: many of them wait on timers, the display or a child process,
# and the compiler or the other tests use the cores meanwhile. Each stage's
# output is printed whole at the end, in order.
started_tests=""

finish_tests()
{
    for tested in $started_tests; do
        wait "$(cat "$logs/$tested.pid")" || status=1
        echo
        echo "==== Tests: $(title "$tested")"
        cat "$logs/$tested"
        since=$(cat "$logs/$tested.started")
        ended=$(cat "$logs/$tested.ended" 2>/dev/null || date +%s)
        echo "---- tests of $tested took $(( (ended - since + 30) / 60 )) min ($(( ended - since )) s)"
    done
    started_tests=""
    cpu_so_far
}

# running <process>: the process has not ended (an ended child stays a zombie
# until it is waited for).
running()
{
    state=""
    { read -r state <"/proc/$1/stat"; } 2>/dev/null || return 1
    state=${state##*) }
    case $state in Z*|X*|'') return 1 ;; esac
}

# ninja_of <step>: the process id of the step's ninja, if it runs yet. One
# process reads the table (the shell would take a tenth of a second a look); a
# process may end between the list and the read.
ninja_of()
{
    cat /proc/[0-9]*/stat 2>/dev/null | awk -v group="$1" '
        $2 == "(ninja)" {
            rest = $0
            sub(/^.*\) /, "", rest)
            split(rest, field, " ")
            if (field[3] == group && field[1] != "Z") print $1
        }' | head -n 1
}

# units <ninja>: how many units the ninja builds at once (its children, which
# the kernel lists), or -1 once it has ended.
units()
{
    children=/proc/$1/task/$1/children
    [ -r "$children" ] || { echo -1; return; }
    kids=""
    { read -r kids <"$children"; } 2>/dev/null || true
    # shellcheck disable=SC2086
    set -- $kids
    echo $#
}

# tree <stage>: the build tree the stage's build writes (the fuzzers are built
# in the sanitizer tree).
tree()
{
    case $1 in
    release) echo build-release ;;
    sanitizers|fuzz) echo build-asan ;;
    threads) echo build-tsan ;;
    esac
}

# build <stage> <next stage>: builds the stage, or waits for its build started
# ahead, and starts the next stage's build ahead once this one is down to its
# last units after running at its width. Two builds never share a tree. The
# build started ahead writes to a log, shown from its start when its turn comes.
ahead=""
ahead_step=""
follower=""
build()
{
    if [ -n "$ahead" ] && [ "$ahead" = "$1" ]; then
        step=$ahead_step
        ahead=""
        ahead_step=""
        started=$(cat "$logs/build-$1.started")
        echo "(started $(( $(date +%s) - started )) s ago, as the build before it ended)"
        tail -n +1 -f --pid="$step" "$logs/build-$1" &
        follower=$!
    else
        started=$(date +%s)
        echo "$started" >"$logs/build-$1.started"
        run_step "build_$1"
    fi
    next=$2
    if [ -n "$next" ] && [ "$(tree "$next")" = "$(tree "$1")" ]; then next=""; fi
    ninja=""
    widest=0
    while running "$step"; do
        sleep 1
        if [ -z "$next" ] || [ -n "$ahead" ]; then continue; fi
        [ -n "$ninja" ] || ninja=$(ninja_of "$step")
        [ -n "$ninja" ] || continue
        now=$(units "$ninja")
        # A step may run one ninja after another.
        if [ "$now" -lt 0 ]; then ninja=""; continue; fi
        [ "$now" -le "$widest" ] || widest=$now
        if [ "$now" -le "$last_units" ] && [ $((widest * 2)) -ge "$build_jobs" ]; then
            building=$step
            date +%s >"$logs/build-$next.started"
            run_step "build_$next" >"$logs/build-$next" 2>&1
            ahead=$next
            ahead_step=$step
            step=$building
            building=""
        fi
    done
    built=0
    wait "$step" || built=$?
    step=""
    if [ -n "$follower" ]; then
        wait "$follower" 2>/dev/null || true
        follower=""
    fi
    return "$built"
}

# Every tree is configured first, all at once: a configure is one process for
# ten seconds or more, which would leave the cores to other work each time a
# build starts ahead. Each tree's configure is shown with its build.
# shellcheck disable=SC2086
run_step configure_trees "$logs" $valid
configured=0
wait "$step" || configured=$?
step=""
if [ "$configured" -ne 0 ]; then
    for name in $valid; do
        echo "==== Configure: $(title "$name")"
        cat "$logs/configure-$name"
    done
    echo "---- a tree's configure failed" >&2
    exit 1
fi

# shellcheck disable=SC2086
set -- $valid
while [ $# -gt 0 ]; do
    name=$1
    shift
    echo
    echo "==== Build: $(title "$name")"
    cat "$logs/configure-$name"
    built=0
    build "$name" "${1:-}" || built=$?
    echo "$built $(( $(date +%s) - started ))" >"$logs/$name.build"
    if [ "$built" -ne 0 ]; then
        echo "---- the $name build failed" >&2
        # shellcheck disable=SC2086
        stop_steps $ahead_step
        ahead_step=""
        finish_tests
        exit 1
    fi
    took "build of $name" "$started"

    date +%s >"$logs/$name.started"
    run_step stage_tests "$name" "$logs" >"$logs/$name" 2>&1
    echo "$step" >"$logs/$name.pid"
    started_tests="$started_tests $name"
    step=""
done

finish_tests
exit $status
