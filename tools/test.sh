#!/bin/bash
# Checks the sources' format, then builds Tempoly and runs the whole test suite three ways: the
# normal build (GCC); the same suite built by clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, halting on the first error; and a short run of
# every fuzz target (clang's libFuzzer). Each test that opens real windows starts a virtual display
# of its own (run-test.sh), so all of them run at once. The fuzz targets run for a fixed time
# whatever else runs, so they run beside the sanitized suite. Prints how long each stage took.
# Without clang++ the sanitized suite is built by GCC and the fuzz targets are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() {
    local name=$1
    shift
    local start=$SECONDS
    echo "== $name"
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

build() {
    local preset=$1
    shift
    stage "configure $preset" cmake --preset "$preset" "$@" >/dev/null
    stage "build $preset" cmake --build --preset "$preset"
}

stage "format" tools/format-check.sh

build default
stage "test default" ctest --preset default -j"$(nproc)"

if command -v clang++ >/dev/null; then
    build asan
    build fuzz
    fuzz_log=$(mktemp /tmp/tempoly-fuzz.XXXXXX)
    trap 'rm -f "$fuzz_log"' EXIT
    stage "test fuzz" ctest --preset fuzz -j3 >"$fuzz_log" 2>&1 &
    fuzz=$!
    status=0
    stage "test asan" ctest --preset asan -j"$(nproc)" || status=$?
    wait "$fuzz" || status=$?
    cat "$fuzz_log"
    [ "$status" -eq 0 ]
else
    build asan -DCMAKE_CXX_COMPILER=g++
    stage "test asan" ctest --preset asan -j"$(nproc)"
    echo "== fuzz: no clang++, skipped"
fi
echo "== all tests passed in $SECONDS s"
