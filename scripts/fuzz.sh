#!/bin/sh
# Builds the fuzz targets with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-asan, the sanitizer stage's tree), and
# runs each for the given number of seconds (60 by default) over a copy of its
# seed corpus plus every stored regression. Fails when any target finds
# something; the input is kept in build-asan/fuzz-runs/<target>/findings/ and
# the run's log beside it. Runs as many targets at once as it has jobs.
#
#   scripts/fuzz.sh [seconds]        JOBS=<n> limits the build's parallel jobs
#                                    and the targets run at once;
#                                    FUZZ_AT_ONCE=all runs every target at once
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
case $seconds in
    ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [seconds]" >&2; exit 2 ;;
esac

scripts/packages.sh

build=build-asan
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case ${FUZZ_AT_ONCE:-$jobs} in
    all) at_once=0 ;;
    ''|*[!0-9]*|0) echo "FUZZ_AT_ONCE is a count or all" >&2; exit 2 ;;
    *) at_once=${FUZZ_AT_ONCE:-$jobs} ;;
esac
scripts/configure-asan.sh
# Every target tests/fuzz/CMakeLists.txt lists, as the configure step read it.
targets=$(sed -n 's/^VEXMORE_FUZZ_TARGETS:INTERNAL=//p' "$build/CMakeCache.txt" | tr ';' ' ')
[ -n "$targets" ] || { echo "no fuzz targets in $build/CMakeCache.txt" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)
# The test command builds the targets while other tests run, and fuzzes later.
[ "${VEXMORE_FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0

export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
# The system libraries' own leaks, which are not ours to fix (see the file).
export LSAN_OPTIONS="suppressions=$(pwd)/tests/fuzz/leak-suppressions.txt:${LSAN_OPTIONS:-}"

# fuzz_one <target>: one target's run, its log and exit status in its folder.
fuzz_one()
{
    target=$1
    run="$build/fuzz-runs/$target"
    rm -rf "$run"
    mkdir -p "$run/corpus" "$run/findings"
    # Seeds of a megabyte and more (the round trip's documents near the size
    # limit) take the fuzzer seconds an input under the sanitizers, twice over
    # when they leave memory held: it would spend its time replaying them and
    # mutate nothing. The unit tests replay every seed on each run, these in
    # the release tree (document_limits_test) and the rest under the same
    # sanitizers (fuzz_regression_test); the fuzzer starts from the rest and
    # may still grow its inputs to the target's length limit.
    find tests/fuzz/corpus/"$target" -maxdepth 1 -type f -size -1024k -exec cp {} "$run/corpus/" \;

    # New inputs go to the copy; the stored regressions are only read.
    inputs="$run/corpus"
    regressions="tests/fuzz/regressions/$target"
    [ -d "$regressions" ] && inputs="$inputs $regressions"
    # A target's own dictionary, or the one the document targets share, of
    # the shapes that once got through.
    dictionary=""
    case $target in host_state|preset_file|round_trip) dictionary="-dict=tests/fuzz/documents.dict" ;; esac
    [ -f "tests/fuzz/$target.dict" ] && dictionary="-dict=tests/fuzz/$target.dict"
    # libFuzzer cuts every input to 1 MB unless told otherwise: the round
    # trip may grow its documents to the 4 MB limit, and a little past it.
    lengths=""
    [ "$target" = round_trip ] && lengths="-max_len=4198400"
    # The time-out counts on the clock. The slowest inputs take seconds under
    # the sanitizers alone (a skin picture at the decode bound 9 s, a document
    # near the limit read, written and read again 16 s), and on two busy cores
    # beside the other targets and the tests a picture's took over 30 s: this
    # leaves room for a machine several times slower, while a load that never
    # ends is still found.
    timeout=120

    # An input that runs longer than the time-out is a finding: a load that
    # never ends holds the host for good.
    # shellcheck disable=SC2086
    if tests/run-isolated.sh "$build/tests/fuzz/fuzz_$target" \
        -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$run/findings/" $dictionary $lengths $inputs >"$run/log" 2>&1; then
        echo 0 >"$run/status"
    else
        echo 1 >"$run/status"
    fi
}

# As many targets at once as asked (0: all of them): each still gets its full time.
failed=""
# shellcheck disable=SC2086
set -- $targets
while [ $# -gt 0 ]; do
    batch=""
    while [ $# -gt 0 ] && { [ "$at_once" -eq 0 ] || [ "$(echo "$batch" | wc -w)" -lt "$at_once" ]; }; do
        batch="$batch $1"
        shift
    done
    for target in $batch; do
        echo "Fuzzing $target for ${seconds}s"
        fuzz_one "$target" &
    done
    wait || true
    for target in $batch; do
        run="$build/fuzz-runs/$target"
        echo "$target:"
        if [ "$(cat "$run/status" 2>/dev/null)" = 0 ]; then
            grep -E "^stat::(number_of_executed_units|peak_rss_mb)|^Done " "$run/log" || true
        else
            tail -n 60 "$run/log"
            failed="$failed $target"
        fi
    done
done

if [ -n "$failed" ]; then
    # What each target found, in a line the test command's summary repeats:
    # our check's finding, the sanitizer's report, or libFuzzer's own verdict.
    for target in $failed; do
        fault=$(grep -m 1 -E '^==== vexmore fuzz finding|^==[0-9]+==ERROR|^SUMMARY: |^[^ ]+: runtime error|ERROR: libFuzzer' \
            "$build/fuzz-runs/$target/log" | sed 's/^==== vexmore fuzz finding: //' | cut -c 1-300)
        echo "Fault found by $target: ${fault:-no report in its log}" >&2
    done
    echo "Fuzzing found faults in:$failed (inputs in $build/fuzz-runs/<target>/findings/)" >&2
    exit 1
fi
echo "Fuzzing found nothing in ${seconds}s per target"
