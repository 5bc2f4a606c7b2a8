#!/bin/bash
# Checks the sources' format, then builds Tempoly and runs the whole test suite three ways: the
# normal build; the same suite built with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer, halting on the first error; and a short run of every fuzz target (clang's libFuzzer). The tests that open
# real windows get a virtual display of their own. Prints how long each stage took.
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

# The tests share one display; -noreset keeps it from resetting, and refusing connections for a
# moment, whenever its last client leaves.
display() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
}

stage "format" tools/format-check.sh

for preset in default asan; do
    stage "configure $preset" cmake --preset "$preset" >/dev/null
    stage "build $preset" cmake --build --preset "$preset"
    stage "test $preset" display ctest --preset "$preset" --output-on-failure -j2
done

if command -v clang++ >/dev/null; then
    stage "configure fuzz" cmake --preset fuzz >/dev/null
    stage "build fuzz" cmake --build --preset fuzz
    stage "test fuzz" ctest --preset fuzz -j2
else
    echo "== fuzz: no clang++, skipped"
fi
echo "== all tests passed in $SECONDS s"
