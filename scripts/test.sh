#!/bin/sh
# Builds everything and runs the whole test suite, in stages:
#   release     - both modules, host harnesses, unit tests and benchmarks (Release)
#   sanitizers  - every test again under AddressSanitizer and
#                 UndefinedBehaviorSanitizer (modules and harnesses included)
#   threads     - the tests that run the audio and message threads together,
#                 under ThreadSanitizer
#   fuzz        - the document, layout and content-pack fuzzers, a minute each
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

# Line tables are all a sanitizer's report needs; lld links the many test
# programs in a fraction of the time.
fast_link="-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld"

for name in $stages; do
    started=$(date +%s)
    case "$name" in
    release)
        stage "Release build and the whole test suite"
        # shellcheck disable=SC2086
        cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Release $fast_link \
              -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=ON
        cmake --build build-tests -j "$jobs"
        ctest --test-dir build-tests --output-on-failure -j "$jobs" --timeout 600 || status=1
        ;;
    sanitizers)
        # The same clang tree builds the fuzzers (scripts/configure-asan.sh).
        stage "AddressSanitizer and UndefinedBehaviorSanitizer over every test"
        scripts/configure-asan.sh
        cmake --build build-asan -j "$jobs"
        ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
            ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 1200 || status=1
        ;;
    threads)
        # Only what runs threads against each other needs this (slow) build.
        stage "ThreadSanitizer over the tests that share threads"
        threaded="player_handover_test modulation_routing_test sample_cache_test controller_samples_test realtime_safety_test uikit_knobs_test global_selectors_test editor_window_test editor_playing_test content_download_test content_window_test lfo_page_test sample_editor_test"
        # shellcheck disable=SC2086
        cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $fast_link \
              -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
              -DVEXMORE_SANITIZERS=thread -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=OFF
        # shellcheck disable=SC2086
        cmake --build build-tsan -j "$jobs" --target $threaded
        pattern=$(echo "$threaded" | tr ' ' '|')
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
            ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 900 -R "^($pattern)\$" || status=1
        ;;
    fuzz)
        stage "Fuzzing the host-state loader, the preset loader, the layout parser and the content-pack unpacker"
        JOBS=$jobs scripts/fuzz.sh "${VEXMORE_FUZZ_SECONDS:-60}" || status=1
        ;;
    *)
        echo "unknown test stage: $name" >&2
        status=1
        ;;
    esac

    # The CI budget is counted on the clock: each stage's own time, then the
    # CPU time of everything so far (this script's own line, then the builds
    # and tests: user, then system).
    echo "---- stage $name took $(( ($(date +%s) - started + 30) / 60 )) min ($(( $(date +%s) - started )) s)"
    times
done

exit $status
