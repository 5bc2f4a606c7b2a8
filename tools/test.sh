#!/bin/bash
# Checks the sources' format, then builds Tempoly and runs the whole test suite three ways: the
# normal build; the same suite built with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer, halting on the first error; and a short run of every fuzz target (clang's
# libFuzzer). Each test that opens real windows starts a virtual display of its own (run-test.sh),
# so all of them run at once; so do the three fuzz targets. Prints how long each stage took.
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

stage "format" tools/format-check.sh

for preset in default asan; do
    stage "configure $preset" cmake --preset "$preset" >/dev/null
    stage "build $preset" cmake --build --preset "$preset"
    stage "test $preset" ctest --preset "$preset" --output-on-failure -j"$(nproc)"
done

if command -v clang++ >/dev/null; then
    stage "configure fuzz" cmake --preset fuzz >/dev/null
    stage "build fuzz" cmake --build --preset fuzz
    stage "test fuzz" ctest --preset fuzz -j3
else
    echo "== fuzz: no clang++, skipped"
fi
echo "== all tests passed in $SECONDS s"
