#!/bin/sh
# Builds everything and runs the whole test suite, in stages:
#   release     - both modules, host harnesses, unit tests and benchmarks (Release)
#   sanitizers  - every test again under AddressSanitizer and
#                 UndefinedBehaviorSanitizer (modules and harnesses included)
#   threads     - the tests that run the audio and message threads together,
#                 under ThreadSanitizer
#   fuzz        - the document and layout fuzzers, a minute each
# Pick stages with VEXMORE_TEST_STAGES="release threads" (default: all).
set -eu
cd "$(dirname "$0")/.."

scripts/packages.sh

stages=${VEXMORE_TEST_STAGES:-release sanitizers threads fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
status=0

# Editor tests need an X display; bring up a private one when there is none.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    display=":$(( ($$ % 400) + 100 ))"
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY="$display"
    sleep 1
fi
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; return 0; }
trap cleanup EXIT

stage() { echo; echo "==== $1"; }

for name in $stages; do
    case "$name" in
    release)
        stage "Release build and the whole test suite"
        cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Release -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=ON
        cmake --build build-tests -j "$jobs"
        ctest --test-dir build-tests --output-on-failure -j "$jobs" --timeout 600 || status=1
        ;;
    sanitizers)
        stage "AddressSanitizer and UndefinedBehaviorSanitizer over every test"
        cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMORE_SANITIZERS="address;undefined" \
              -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=OFF
        cmake --build build-asan -j "$jobs"
        ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
            ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 1200 || status=1
        ;;
    threads)
        # Only what runs threads against each other needs this (slow) build.
        stage "ThreadSanitizer over the tests that share threads"
        threaded="player_handover_test modulation_routing_test sample_cache_test controller_samples_test realtime_safety_test uikit_knobs_test global_selectors_test editor_window_test editor_playing_test content_download_test content_window_test lfo_page_test sample_editor_test"
        cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMORE_SANITIZERS=thread \
              -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=OFF
        # shellcheck disable=SC2086
        cmake --build build-tsan -j "$jobs" --target $threaded
        pattern=$(echo "$threaded" | tr ' ' '|')
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
            ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 900 -R "^($pattern)\$" || status=1
        ;;
    fuzz)
        stage "Fuzzing the host-state loader, the preset loader and the layout parser"
        JOBS=$jobs scripts/fuzz.sh "${VEXMORE_FUZZ_SECONDS:-60}" || status=1
        ;;
    *)
        echo "unknown test stage: $name" >&2
        status=1
        ;;
    esac

    # The CI budget is counted in CPU time: the second line sums the builds and
    # tests of every stage so far (user, then system), the first is this script's own.
    echo "---- CPU time after stage $name:"
    times
done

exit $status
