#!/bin/sh
# Builds everything (both modules, the host harnesses, the unit tests and the
# benchmarks) and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."

scripts/packages.sh

build=build-tests
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEXMORE_BUILD_TESTS=ON -DVEXMORE_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"

# Editor tests need an X display; bring up a private one when there is none.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    display=":$(( ($$ % 400) + 100 ))"
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY="$display"
    sleep 1
fi

status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 || status=$?

[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
exit $status
